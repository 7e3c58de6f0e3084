#pragma once
// The project file: the 16-byte header, the comment block (L bytes, the comment file unchanged)
// and the archive block (56 * N bytes, the records unchanged). Bytes after the archive block are
// ignored; the version text is not examined.
#include "model/ResultRecord.h"
#include "project/ProjectHeader.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

inline constexpr const char* kProjectExtension = ".talvoprj";

enum class ProjectFileStatus {
    Ok,
    CantOpen,   // the file cannot be opened for reading
    Damaged,    // shorter than the header
    BlockShort, // the comment or archive block is shorter than the header says
};

struct ProjectFileData {
    TProjectHeader header{};
    QByteArray comment;          // the comment block exactly as stored
    QList<ResultRecord> records; // all N records as stored, checked or not
    // The comment block as text (see DecodeCommentBlock).
    QString commentText() const;
};

// Reads a whole project file without touching the workspace or any program state.
// Claimed block sizes are checked against the file's size before anything is read.
ProjectFileStatus ReadProjectFileData(const QString& path, ProjectFileData& out);
ProjectFileStatus ReadProjectFileData(QIODevice* device, ProjectFileData& out);
// What is wrong with the project file at `path` after a read gave `status` (`header` as read),
// in words for the command line and the lab archive; empty for Ok.
QString ProjectFileFaultText(const QString& path, ProjectFileStatus status, const TProjectHeader& header);
// The header and the comment block only (records stay empty), with the same checks; on success
// the device stands at the first record.
ProjectFileStatus ReadProjectFileHead(QIODevice* device, ProjectFileData& out);
// The message of a failed read (MsgCantOpenProject, MsgProjectDamaged, MsgCantCopyProject).
QString ProjectFileStatusText(ProjectFileStatus status);

// True when a header's blocks fit into a file of `fileSize` bytes (no overflow for any header).
bool ProjectBlocksFit(const TProjectHeader& header, qint64 fileSize);
// A file whose blocks do not fit and that does not begin with "1.00" is no project at all (a
// picture given the project's extension, say): it is damaged rather than cut short.
bool LooksLikeProject(const TProjectHeader& header);

// The comment file's text: UTF-16LE with mark, UTF-8 with or without mark, else Windows-1251
// (the form written by the Windows program).
QString DecodeCommentBlock(const QByteArray& bytes);

// Copies `count` bytes from the source's current position to the target's current position.
// A short read or write gives false; count 0 gives true at once.
bool CopyFileBytes(QIODevice* target, QIODevice* source, qint64 count);

// Writes header + `commentLength` bytes of `comment` + `archiveLength` bytes of `archive` (both
// read from their current positions). The header is written as given.
bool WriteProjectFileData(QIODevice* out, const TProjectHeader& header, QIODevice* comment,
                          qint64 commentLength, QIODevice* archive, qint64 archiveLength);
