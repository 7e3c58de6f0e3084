#pragma once
// A project's private folder in the user's own base folder (mode 0700). A project is never
// edited inside its project file: its parts live here while it is open ("TmpArch.arch",
// "TmpComment.arch", the undo and redo snapshots). One workspace per Project object, created the
// first time it is needed and removed with it; workspaces left behind by earlier runs are cleaned
// up when a new one is created. The routines that work on a project's own workspace are Project's.
//
// Two running copies never share a workspace: the chosen folder is claimed by creating it
// (a folder that already exists is never chosen) and held by a lock file inside it, and the
// clean-up leaves alone every folder whose lock belongs to a live process.
#include <QByteArray>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

class Clock;
class Prompter;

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

// Deletes the entries of `folder` one by one, stopping at the first entry written within the
// last `limitDays` days (limit 0: no stop), then removes the folder if it is empty. An entry
// whose time cannot be read counts as old; entries that cannot be deleted (subfolders) stay.
void CleanStaleFolder(const QString& folder, int limitDays, const Clock& clock);

// What a run keeps beside its project's files so that a later run can bring back unsaved work
// after a crash: the project file's path, the modified flag and the project header.
inline constexpr const char* kWorkspaceStateName = "TalvoSB7.state";
struct WorkspaceState {
    QString projectPath;
    bool modified = false;
    QByteArray header; // the 16 header bytes
};
bool operator==(const WorkspaceState& a, const WorkspaceState& b);
// False for a state file that is not a plain file of this user, names a key twice, or whose path
// is not absolute.
bool ReadWorkspaceState(const QString& folder, WorkspaceState& state);

// Workspaces in the base that were left by a run that has ended (no live lock) while its project
// had unsaved changes; newest first. `own` (the asking project's workspace) is never one of them.
QStringList CrashedWorkspaces(const QString& base, const QString& own = QString());
// The lock of a workspace folder (a stale one only when its owner is dead, never by age).
std::unique_ptr<QLockFile> MakeWorkspaceLock(const QString& folder);
// The lock of a left-behind workspace, taken again right before acting on it. Null when another
// copy holds it, or (given `shown`) its state is no longer the one the user answered about.
std::unique_ptr<QLockFile> ClaimLeftBehind(const QString& folder, const WorkspaceState* shown);
// Removes a left-behind workspace the user declined, after taking its lock again: false, and
// nothing removed, when another copy holds it now or its state changed since `shown` was read.
bool DiscardLeftBehindWorkspace(const QString& folder, const WorkspaceState& shown);
