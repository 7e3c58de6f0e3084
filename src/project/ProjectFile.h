#pragma once
// Helpers of the project file that need no open project: names, the packing of a project file,
// the read-only test and the write-error box. Opening, saving, closing and deleting are routines
// of Project (project/Project.h).
//
// Safety: saving writes a temporary file beside the target and replaces the target only when
// every byte is written; the modified flag is cleared only after that. Creating and opening
// build the new workspace files beside the old ones and put them in place only when complete,
// so a failure leaves the project that was open before as it was.
#include "core/Clock.h"
#include "core/Prompter.h"
#include "core/SafeFile.h"
#include "project/ProjectHeader.h"

#include <QDateTime>
#include <QString>

// LastProjectDir + "NewProject" + k + ".talvoprj" for the first k (0..9999) without a file;
// k = 9999 when all exist.
QString MakeNewProjectName();
QString MakeNewProjectName(const QString& folder);

// The project name shown in titles and messages: the file name without its folder and without
// the first ".talvoprj".
QString ProjectNameOf(const QString& path);

// "The project file holds N bytes beyond its declared content: ..." in the current language.
QString IgnoredBytesText(qint64 ignoredBytes);
// True when a project file exists and is not to be replaced: none of its write permission bits is
// set (decided by the bits, so that it holds for the administrator too), or this user may not
// write it. Saving refuses such a file with the reason "the file is read-only".
bool IsReadOnlyProjectFile(const QString& path);
// The design's box of an open that failed (none for one that succeeded): its message alone, with
// the design's icon.
struct ProjectResult;
void ShowOpenFailure(Prompter& prompter, const ProjectResult& result);
// The box of a failed save: "ErrWriteFile", and on a second line the file and the reason.
void ShowWriteError(Prompter& prompter, const FileResult& result);
// The same box for a result that carries that message (none for a success or a cancel).
void ShowWriteFailure(Prompter& prompter, const ProjectResult& result);
// The design's box of a project that could not be created (none for a cancelled one): the
// workspace's and the project file's as the design gives them.
void ShowCreateFailure(Prompter& prompter, const ProjectResult& result);
// Packs header + comment file + archive into `out` (the header's modified flag written as 0 and
// its comment length as the comment file's size). False on any read or write failure.
bool WriteProjectTo(QIODevice* out, const TProjectHeader& header, const QString& commentFile,
                    const QString& archiveFile);
