#pragma once
// The running program's private folder in the user's own base folder (mode 0700). A project is never
// edited inside its project file: its parts live here while it is open ("TmpArch.arch",
// "TmpComment.arch", the undo and redo snapshots). One workspace per run, created the first
// time it is needed and removed at the end; workspaces left behind by earlier runs are cleaned
// up when a new one is created.
//
// Two running copies never share a workspace: the chosen folder is claimed by creating it
// (a folder that already exists is never chosen) and held by a lock file inside it, and the
// clean-up leaves alone every folder whose lock belongs to a live process.
#include <QString>

class Clock;
class Prompter;

// Full path of the workspace folder without a trailing separator; empty while there is none.
extern QString WorkspaceDir;
// WorkspaceDir + "/TmpComment.arch" and WorkspaceDir + "/TmpArch.arch"; set when a project is
// created or opened.
extern QString CommentStoreFile;
extern QString ArchiveFile;

inline constexpr const char* kWorkspaceBaseName = "TalvoSB7";
inline constexpr int kWorkspaceNameCount = 1000; // TalvoSB7_0 .. TalvoSB7_999
inline constexpr int kStaleWorkspaceDays = 7;
inline constexpr const char* kArchiveFileName = "TmpArch.arch";
inline constexpr const char* kCommentFileName = "TmpComment.arch";
inline constexpr const char* kArchiveTempSuffix = ".tmp";
// Lock file of the running copy that owns a workspace. Never deleted by ClearWorkspaceFiles.
inline constexpr const char* kWorkspaceLockName = "TalvoSB7.lock";

// The per-user folder the workspaces go into, with a trailing "/": $XDG_RUNTIME_DIR/talvosb7/
// when that variable names a folder, else <temp>/talvosb7-<uid>/ (temp: the temporary folder, or
// "/tmp/" when it is missing or is the program folder). When another user holds that name (or a
// link stands there), the user's cache folder talvosb7/ (~/.cache/talvosb7/), else a fresh
// <temp>/talvosb7-<uid>-XXXXXX/; these are made private on the way.
QString WorkspaceBaseFolder();
// Creates the base with mode 0700 when missing and makes sure it is private: false (no workspace)
// when it is a symbolic link, not a folder, or owned by another user; a folder of ours that
// others may enter is closed to them.
bool PreparePrivateBase(const QString& base);
// Name of workspace candidate n under `base` (which ends with "/").
QString WorkspaceCandidate(const QString& base, int n);

// Makes sure the workspace exists. Afterwards WorkspaceDir is set unless the user cancelled the
// Retry/Cancel box of a folder that cannot be created, or all 1000 names are taken; the caller
// then reports MsgNoTempFolder. Old workspaces are cleaned up first (seven-day rule).
void EnsureWorkspace(Prompter& prompter, const Clock& clock);

// Deletes the entries of `folder` one by one, stopping at the first entry written within the
// last `limitDays` days (limit 0: no stop), then removes the folder if it is empty. An entry
// whose time cannot be read counts as old; entries that cannot be deleted (subfolders) stay.
void CleanStaleFolder(const QString& folder, int limitDays, const Clock& clock);

// Deletes every file of the workspace (the folder and its lock stay).
void ClearWorkspaceFiles();
// Empties and removes the workspace at the end of the run; WorkspaceDir becomes empty.
void RemoveWorkspace();
// True for a file of a workspace this copy has released with RemoveWorkspace (until it claims a
// workspace again). An exchange still running at shut-down must not append to a folder of that
// name, which another copy of the program may already have claimed.
bool WorkspaceFileReleased(const QString& path);

// What a run keeps beside its project's files so that a later run can bring back unsaved work
// after a crash: the project file's path, the modified flag and the project header.
inline constexpr const char* kWorkspaceStateName = "TalvoSB7.state";
struct WorkspaceState {
    QString projectPath;
    bool modified = false;
    QByteArray header; // the 16 header bytes
};
bool operator==(const WorkspaceState& a, const WorkspaceState& b);
// Writes (or, with no project, removes) the state file of this run's workspace (the path as the
// hex digits of its UTF-8 bytes).
void WriteWorkspaceState(const WorkspaceState& state);
// False for a state file that is not a plain file of this user, names a key twice, or whose path
// is not absolute.
bool ReadWorkspaceState(const QString& folder, WorkspaceState& state);

// Workspaces in the base that were left by a run that has ended (no live lock) while its project
// had unsaved changes; newest first.
QStringList CrashedWorkspaces(const QString& base);
// Takes a left-behind workspace as this run's own (it must not have one yet): locks it, removes its
// undo and redo snapshots and sets WorkspaceDir, ArchiveFile and CommentStoreFile. False when it
// cannot be locked (another copy took it meanwhile) or, given `shown`, its state file no longer
// says what the user was shown.
bool AdoptWorkspace(const QString& folder, const WorkspaceState* shown = nullptr);
// Removes a left-behind workspace the user declined, after taking its lock again: false, and
// nothing removed, when another copy holds it now or its state changed since `shown` was read.
bool DiscardLeftBehindWorkspace(const QString& folder, const WorkspaceState& shown);
