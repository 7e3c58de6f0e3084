#pragma once
// An undo or redo snapshot file ("Undo01" .. "Undo10", "Redo00" .. "Redo10" in the workspace):
// the whole project state before a bulk operation, with the texts that describe the operation.
// Integers are little-endian; L and N are the comment length and record count of the header.
//
//   offset            size      content
//   0                 16        project header (comment length L, record count N, modified flag)
//   16                L         the comment file's bytes
//   16 + L            56 * N    the archive's bytes
//   16 + L + 56 * N   16        grid selection: left, top, right, bottom (signed 32-bit each)
//   + 16              4         page flag: 1 results page on show, 0 description page
//   + 20              4 + n     caption 1 (undo status text): length n <= 255, then n bytes
//   ...               4 + n     caption 2 (redo status text)
//   ...               4 + n     caption 3 (Undo hint)
//   ...               4 + n     caption 4 (Redo hint)
//
// Captions are UTF-8 without terminator, cut to 255 bytes on a character boundary. Bytes after
// caption 4 are ignored. A file whose lengths reach beyond its end is refused as a whole.
#include "model/ResultRecord.h"
#include "project/ProjectHeader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class QIODevice;

#pragma pack(push, 1)
// Selection of the results grid, as stored after the archive block.
struct SnapshotSelection {
    int32_t Left = 0;
    int32_t Top = 1;
    int32_t Right = 0;
    int32_t Bottom = 1;
    bool operator==(const SnapshotSelection&) const = default;
};
#pragma pack(pop)

static_assert(sizeof(SnapshotSelection) == 16);
static_assert(offsetof(SnapshotSelection, Left) == 0);
static_assert(offsetof(SnapshotSelection, Top) == 4);
static_assert(offsetof(SnapshotSelection, Right) == 8);
static_assert(offsetof(SnapshotSelection, Bottom) == 12);

inline constexpr int kSnapshotSelectionSize = 16;
inline constexpr int kSnapshotPageFlagSize = 4;
// Selection and page flag together: what follows the archive block before the captions.
inline constexpr int kSnapshotViewSize = kSnapshotSelectionSize + kSnapshotPageFlagSize;
inline constexpr int kSnapshotCaptionLengthSize = 4;
inline constexpr int kSnapshotCaptionMaxBytes = 255;
inline constexpr int kSnapshotModifiedOffset = 12;
static_assert(kSnapshotModifiedOffset == offsetof(TProjectHeader, modified));

// The four texts of an operation: status text after its undo (1), status text after its redo
// (2), hint of Undo (3), hint of Redo (4).
struct UndoCaptions {
    QString undoStatus;
    QString redoStatus;
    QString undoHint;
    QString redoHint;
    bool operator==(const UndoCaptions&) const = default;
};

struct Snapshot {
    TProjectHeader header{}; // commentLength and recordCount match the two blocks
    QByteArray comment;
    QByteArray archive; // recordCount * 56 bytes
    SnapshotSelection selection;
    bool resultsPage = false;
    UndoCaptions captions;
};

enum class SnapshotStatus {
    Ok,
    CantOpen, // the file is missing or cannot be read
    Damaged,  // shorter than its lengths say, or a caption longer than 255 bytes
};

// A caption as stored: UTF-8, at most 255 bytes, never a partial character.
QByteArray SnapshotCaptionBytes(const QString& text);

// Writes the whole snapshot. The header is written as given except that its comment length and
// record count are those of the two blocks (a partial record at the archive's end is left out).
bool WriteSnapshotTo(QIODevice* out, const Snapshot& snapshot);

// Checks every length against the size of `bytes` before anything is taken.
SnapshotStatus ParseSnapshot(const QByteArray& bytes, Snapshot& out);
SnapshotStatus ReadSnapshotFile(const QString& path, Snapshot& out);
// Only the captions (the blocks are skipped, not read).
SnapshotStatus ReadSnapshotCaptions(const QString& path, UndoCaptions& out);
// Rewrites the modified flag byte of the header in place; false when the file is missing,
// shorter than a header or cannot be written.
bool SetSnapshotModifiedFlag(const QString& path, bool modified);
