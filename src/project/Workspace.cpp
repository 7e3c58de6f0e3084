#include "project/Workspace.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <limits>
#include <memory>
#include <mutex>

QString WorkspaceDir;
QString CommentStoreFile;
QString ArchiveFile;

namespace {
const QString kFallbackBase = QStringLiteral("/tmp/");
std::unique_ptr<QLockFile> workspaceLock;
std::mutex releasedMutex;
QString releasedFolder; // guarded by releasedMutex

void setReleasedFolder(const QString& folder) {
    std::lock_guard guard(releasedMutex);
    releasedFolder = folder;
}

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

std::unique_ptr<QLockFile> makeLock(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(joinPath(folder, QLatin1String(kWorkspaceLockName)));
    lock->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    return lock;
}

// True when another live copy of the program holds the folder.
bool heldByLiveProcess(const QString& folder) {
    if (!QFileInfo::exists(joinPath(folder, QLatin1String(kWorkspaceLockName))))
        return false; // left by a copy that kept no lock (or by one that has ended)
    auto probe = makeLock(folder);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

// One folder level, with the Retry/Cancel box of the main window's folder check.
void checkAndCreateFolder(Prompter& prompter, const QString& folder) {
    for (;;) {
        if (isFolder(folder) || QDir().mkdir(folder))
            return;
        if (askRetryCancel(prompter, Msg(MsgCantCreateFolder) + folder, ApplicationTitle) !=
            PromptButton::Retry)
            return;
    }
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
} // namespace

QString WorkspaceBaseFolder() {
    QString base = QDir::tempPath();
    const QString canonical = QFileInfo(base).canonicalFilePath();
    if (!canonical.isEmpty())
        base = canonical;
    if (QDir::cleanPath(base) == QDir::cleanPath(ProgramDir))
        return kFallbackBase;
    if (!isFolder(base))
        return kFallbackBase;
    return withSlash(base);
}

QString WorkspaceCandidate(const QString& base, int n) {
    return base + QLatin1String(kWorkspaceBaseName) + QLatin1Char('_') + QString::number(n);
}

void EnsureWorkspace(Prompter& prompter, const Clock& clock) {
    if (!WorkspaceDir.isEmpty())
        return;
    const QString base = WorkspaceBaseFolder();
    if (!isFolder(base))
        checkAndCreateFolder(prompter, base); // after Cancel the steps below go on regardless

    // Clean-up pass: up to the first index that is not a folder.
    for (int n = 0; n < kWorkspaceNameCount; ++n) {
        const QString candidate = WorkspaceCandidate(base, n);
        if (!isFolder(candidate))
            break;
        if (!heldByLiveProcess(candidate))
            CleanStaleFolder(candidate, kStaleWorkspaceDays, clock);
    }

    // Choice pass: the first index that is not a folder, claimed by creating it.
    int n = 0;
    int vanished = 0; // claimed folders that another copy's clean-up removed before we locked them
    for (;;) {
        while (n < kWorkspaceNameCount && isFolder(WorkspaceCandidate(base, n)))
            ++n;
        if (n >= kWorkspaceNameCount) {
            WorkspaceDir.clear(); // every name is taken: as if the creation had been cancelled
            return;
        }
        const QString folder = WorkspaceCandidate(base, n);
        QDir().mkpath(base);
        if (QDir().mkdir(folder)) {
            auto lock = makeLock(folder);
            if (lock->tryLock(0)) {
                workspaceLock = std::move(lock);
                WorkspaceDir = folder;
                setReleasedFolder(QString());
                return;
            }
            if (lock->error() == QLockFile::LockFailedError) {
                ++n; // another copy got there first
                continue;
            }
            if (!isFolder(folder) && ++vanished < 100)
                continue;
            QDir().rmdir(folder);
        } else if (isFolder(folder)) {
            ++n; // created by another copy in the meantime
            continue;
        }
        const QString text = Msg(MsgCantCreateFolder) + QLatin1Char('"') + folder + QLatin1Char('"');
        if (askRetryCancel(prompter, text, ApplicationTitle) != PromptButton::Retry) {
            WorkspaceDir.clear();
            return;
        }
    }
}

void CleanStaleFolder(const QString& folder, int limitDays, const Clock& clock) {
    const QDateTime now = clock.now();
    for (const QString& name : folderEntries(folder)) {
        const QString path = joinPath(folder, name);
        const QDateTime written = QFileInfo(path).lastModified();
        const double age = written.isValid() ? double(written.msecsTo(now)) / 86400000.0
                                             : std::numeric_limits<double>::infinity();
        if (limitDays != 0 && age <= double(limitDays))
            return;
        QFile::remove(path); // a subfolder cannot be removed as a file; it keeps the folder
    }
    QDir().rmdir(folder);
}

void ClearWorkspaceFiles() {
    if (WorkspaceDir.isEmpty() || !isFolder(WorkspaceDir))
        return;
    for (const QString& name : folderEntries(WorkspaceDir)) {
        if (name == QLatin1String(kWorkspaceLockName))
            continue;
        QFile::remove(joinPath(WorkspaceDir, name));
    }
}

bool WorkspaceFileReleased(const QString& path) {
    std::lock_guard guard(releasedMutex);
    return !releasedFolder.isEmpty() && QFileInfo(path).path() == releasedFolder;
}

void RemoveWorkspace() {
    if (WorkspaceDir.isEmpty())
        return;
    setReleasedFolder(WorkspaceDir); // first: no merge appends from here on
    ClearWorkspaceFiles();
    workspaceLock.reset(); // unlocks and deletes the lock file
    QDir().rmdir(WorkspaceDir);
    WorkspaceDir.clear();
}
