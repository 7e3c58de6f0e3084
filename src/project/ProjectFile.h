#pragma once
// The open project and its file: creating, opening, saving, closing and deleting, the
// unsaved-changes question and the window title. Main thread only (the merge raises the
// modified flag through RaiseModifiedFlag on the device thread while the main thread waits).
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

// Full path of the open project file; empty when no project is open.
extern QString ProjectFilePath;
// Header of the open project (version, comment length, record count, modified flag).
extern TProjectHeader ProjectHeader;

// LastProjectDir + "NewProject" + k + ".talvoprj" for the first k (0..9999) without a file;
// k = 9999 when all exist.
QString MakeNewProjectName();
QString MakeNewProjectName(const QString& folder);

// The project name shown in titles and messages: the file name without its folder and without
// the first ".talvoprj".
QString ProjectNameOf(const QString& path);

bool CreateProjectFile(const QString& path, Prompter& prompter, const Clock& clock = SystemClock::instance());
// `ignoredBytes` (when given) receives the number of bytes after the declared content, which the
// project does not hold and the next save drops (0 for an intact file).
bool OpenProjectFile(const QString& path, Prompter& prompter, const Clock& clock = SystemClock::instance(),
                     qint64* ignoredBytes = nullptr);
// "The project file holds N bytes beyond its declared content: ..." in the current language.
QString IgnoredBytesText(qint64 ignoredBytes);
// Packs the workspace files into the project file at path. Success when the file was written
// completely and synced; on failure (with the system's reason) the file at path is exactly as it
// was before.
FileResult SaveProjectFile(const QString& path, Prompter& prompter);
// True when a project file exists and is not to be replaced: none of its write permission bits is
// set (decided by the bits, so that it holds for the administrator too), or this user may not
// write it. Saving refuses such a file with the reason "the file is read-only".
bool IsReadOnlyProjectFile(const QString& path);
// The box of a failed save: "ErrWriteFile", and on a second line the file and the reason.
void ShowWriteError(Prompter& prompter, const FileResult& result);
// Packs header + comment file + archive into `out` (the header's modified flag written as 0 and
// its comment length as the comment file's size). False on any read or write failure.
bool WriteProjectTo(QIODevice* out, const TProjectHeader& header, const QString& commentFile,
                    const QString& archiveFile);

// After a crash recovery: the project file the recovered work is saved to, and the time of the
// crash. Until the first save, a save to that file asks first when the file was changed after the
// crash (another copy saved it): ConfirmRecoveredTarget gives false when the user declines. Any
// completed save, and creating, opening, closing or deleting a project, end it.
void SetRecoveredTarget(const QString& path, const QDateTime& crashed);
bool ConfirmRecoveredTarget(const QString& path, Prompter& prompter);

// No when nothing is open or nothing changed; otherwise asks MsgDataChanged (Yes saves). A save
// that fails shows "ErrWriteFile" and gives Cancel, so the project stays open and modified.
PromptButton AskSaveChanges(Prompter& prompter);
// "Write error" and, on a second line, the comment file and why comments are not written in it
// (ProjectView::CommentWriteError).
QString CommentsNotWrittenText();
void CloseProjectFile();
// Removes the project file, then the workspace files, and closes the project. When the file
// exists and cannot be removed, nothing changes: false, and `error` (when given) says why.
bool DeleteProjectFile(QString* error = nullptr);

// Sets the modified flag once and renews the window title. Main thread.
void MarkModified();
// Sets the modified flag; true when it was 0 (the title then needs renewing). Any thread.
bool RaiseModifiedFlag();
// Sets the caption and ApplicationTitle from "Title", the project name and " *" when modified.
// Returns the project name (empty when no project is open).
QString NewApplicationTitle();
