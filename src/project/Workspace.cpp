#include "project/Workspace.h"

#include "project/Project.h"

#include "core/SafeFile.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <limits>
#include <memory>
#include <mutex>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kFallbackBase = QStringLiteral("/tmp/");

QString withSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// True when another live copy of the program holds the folder.
bool heldByLiveProcess(const QString& folder) {
    if (!QFileInfo::exists(joinPath(folder, QLatin1String(kWorkspaceLockName))))
        return false; // left by a copy that kept no lock (or by one that has ended)
    auto probe = MakeWorkspaceLock(folder);
    if (probe->tryLock(0)) {
        probe->unlock();
        return false;
    }
    return probe->error() == QLockFile::LockFailedError;
}

QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
} // namespace

std::unique_ptr<QLockFile> MakeWorkspaceLock(const QString& folder) {
    auto lock = std::make_unique<QLockFile>(joinPath(folder, QLatin1String(kWorkspaceLockName)));
    lock->setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
    return lock;
}

void Project::setReleasedFolder(const QString& folder) {
    std::lock_guard guard(releasedMutex_);
    releasedFolder_ = folder;
}

namespace {
QString canonicalOr(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

// The temporary folder, or "/tmp/" when it is missing or is the program folder.
QString temporaryFolder() {
    const QString base = canonicalOr(QDir::tempPath());
    if (QDir::cleanPath(base) == QDir::cleanPath(ProgramDir) || !isFolder(base))
        return kFallbackBase;
    return withSlash(base);
}
} // namespace

QString WorkspaceBaseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isFolder(runtime))
        return withSlash(canonicalOr(runtime)) + QStringLiteral("talvosb7/");
    const QString temp = temporaryFolder();
    const QString fixed = temp + QStringLiteral("talvosb7-%1/").arg(::geteuid());
    if (PreparePrivateBase(fixed))
        return fixed;
    // Someone else took the fixed name in the shared temporary folder: a private folder in the
    // user's cache, else a fresh name of our own there (kept for the rest of the run).
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && PreparePrivateBase(withSlash(cache) + QStringLiteral("talvosb7/")))
        return withSlash(cache) + QStringLiteral("talvosb7/");
    static QString fresh;
    if (fresh.startsWith(temp) && PreparePrivateBase(fresh))
        return fresh;
    QByteArray name = QFile::encodeName(temp + QStringLiteral("talvosb7-%1-XXXXXX").arg(::geteuid()));
    if (::mkdtemp(name.data()) != nullptr) // mode 0700
        return fresh = withSlash(QFile::decodeName(name));
    return fixed; // refused again by PreparePrivateBase: no workspace
}

bool PreparePrivateBase(const QString& base) {
    const QByteArray native = QFile::encodeName(QDir::cleanPath(base));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT)
            return false;
        QDir().mkpath(QFileInfo(QDir::cleanPath(base)).path());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &info) != 0)
            return false;
    }
    // Never a link (it could lead anywhere), never a folder someone else owns (they could read
    // or replace the results).
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString WorkspaceCandidate(const QString& base, int n) {
    return base + QLatin1String(kWorkspaceBaseName) + QLatin1Char('_') + QString::number(n);
}

void Project::EnsureWorkspace(Prompter& prompter, const Clock& clock) {
    if (!WorkspaceDir.isEmpty())
        return;
    const QString base = WorkspaceBaseFolder();
    if (!PreparePrivateBase(base)) {
        WorkspaceDir.clear(); // as if the creation had been cancelled: MsgNoTempFolder follows
        return;
    }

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
        if (QDir().mkdir(folder)) {
            auto lock = MakeWorkspaceLock(folder);
            if (lock->tryLock(0)) {
                workspaceLock_ = std::move(lock);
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

void Project::ClearWorkspaceFiles() {
    if (WorkspaceDir.isEmpty() || !isFolder(WorkspaceDir))
        return;
    for (const QString& name : folderEntries(WorkspaceDir)) {
        if (name == QLatin1String(kWorkspaceLockName))
            continue;
        QFile::remove(joinPath(WorkspaceDir, name));
    }
}

bool Project::WorkspaceFileReleased(const QString& path) const {
    std::lock_guard guard(releasedMutex_);
    return !releasedFolder_.isEmpty() && QFileInfo(path).path() == releasedFolder_;
}

void Project::RemoveWorkspace() {
    if (WorkspaceDir.isEmpty())
        return;
    setReleasedFolder(WorkspaceDir); // first: no merge appends from here on
    ClearWorkspaceFiles();
    workspaceLock_.reset(); // unlocks and deletes the lock file
    QDir().rmdir(WorkspaceDir);
    WorkspaceDir.clear();
}

// The path is written as the hex digits of its UTF-8 bytes, as the header is: a line break or a
// "path=" in a folder name cannot make a line of its own.
void Project::WriteWorkspaceState(const WorkspaceState& state) {
    if (WorkspaceDir.isEmpty())
        return;
    const QString path = joinPath(WorkspaceDir, QLatin1String(kWorkspaceStateName));
    if (state.projectPath.isEmpty()) {
        QFile::remove(path);
        return;
    }
    const QByteArray text = "path=" + state.projectPath.toUtf8().toHex() +
                            "\nmodified=" + (state.modified ? "1" : "0") +
                            "\nheader=" + state.header.toHex() + "\n";
    WriteFileSafely(path, text, SafeFile::Durability::WorkspaceOnly);
}

namespace {
// Hex digits only, an even number of them (QByteArray::fromHex skips anything else).
bool fromStrictHex(const QByteArray& hex, QByteArray& out) {
    if (hex.size() % 2 != 0)
        return false;
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    out = QByteArray::fromHex(hex);
    return true;
}

// The state file's bytes, when it is a plain file of this user (never through a link).
bool readOwnStateFile(const QString& path, QByteArray& out) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    out.clear();
    char buffer[4096];
    while (ok && out.size() < 64 * 1024) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        out.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return ok;
}
} // namespace

// A state file is taken only as this program writes it: each key once, the path absolute. Anything
// else (a key twice, a path that is relative or not hex, a file of another user) is refused whole:
// recovering would save to a file the user never chose.
bool ReadWorkspaceState(const QString& folder, WorkspaceState& state) {
    state = {}; // also when refused
    WorkspaceState read;
    QByteArray text;
    if (!readOwnStateFile(joinPath(folder, QLatin1String(kWorkspaceStateName)), text))
        return false;
    bool havePath = false, haveModified = false, haveHeader = false;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            return false;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        bool* seen = key == "path"       ? &havePath
                     : key == "modified" ? &haveModified
                     : key == "header"   ? &haveHeader
                                         : nullptr;
        if (!seen)
            continue;
        if (*seen)
            return false;
        *seen = true;
        if (key == "path") {
            QByteArray bytes;
            if (!fromStrictHex(value, bytes) || bytes.contains('\0'))
                return false;
            read.projectPath = QString::fromUtf8(bytes);
        } else if (key == "modified") {
            if (value != "0" && value != "1")
                return false;
            read.modified = value == "1";
        } else if (!fromStrictHex(value, read.header)) {
            return false;
        }
    }
    if (!read.projectPath.startsWith(QLatin1Char('/')) || read.header.size() != 16)
        return false;
    state = read;
    return true;
}

bool operator==(const WorkspaceState& a, const WorkspaceState& b) {
    return a.projectPath == b.projectPath && a.modified == b.modified && a.header == b.header;
}

QStringList CrashedWorkspaces(const QString& base, const QString& own) {
    QList<std::pair<QDateTime, QString>> found;
    const QString prefix = QLatin1String(kWorkspaceBaseName) + QLatin1Char('_');
    for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!name.startsWith(prefix))
            continue;
        const QString folder = joinPath(base, name);
        if (folder == own || heldByLiveProcess(folder))
            continue; // never anything of a live copy
        WorkspaceState state;
        if (!ReadWorkspaceState(folder, state) || !state.modified)
            continue;
        found.append(
            {QFileInfo(joinPath(folder, QLatin1String(kWorkspaceStateName))).lastModified(), folder});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    for (const auto& f : found)
        out << f.second;
    return out;
}

// A question may have been open for a while, and another copy may have taken the workspace over
// meanwhile.
std::unique_ptr<QLockFile> ClaimLeftBehind(const QString& folder, const WorkspaceState* shown) {
    auto lock = MakeWorkspaceLock(folder);
    if (!lock->tryLock(0))
        return nullptr;
    WorkspaceState now;
    if (shown && (!ReadWorkspaceState(folder, now) || !(now == *shown)))
        return nullptr; // unlocks
    return lock;
}

bool Project::AdoptWorkspace(const QString& folder, const WorkspaceState* shown) {
    if (!WorkspaceDir.isEmpty())
        return false;
    auto lock = ClaimLeftBehind(folder, shown);
    if (!lock)
        return false;
    for (const QString& name : folderEntries(folder))
        if (name.startsWith(QLatin1String("Undo")) || name.startsWith(QLatin1String("Redo")) ||
            name.endsWith(QLatin1String(kArchiveTempSuffix)))
            QFile::remove(joinPath(folder, name)); // the crashed run's history is not ours
    workspaceLock_ = std::move(lock);
    WorkspaceDir = folder;
    ArchiveFile = joinPath(folder, QLatin1String(kArchiveFileName));
    CommentStoreFile = joinPath(folder, QLatin1String(kCommentFileName));
    setReleasedFolder(QString());
    return true;
}

bool DiscardLeftBehindWorkspace(const QString& folder, const WorkspaceState& shown) {
    auto lock = ClaimLeftBehind(folder, &shown);
    if (!lock)
        return false;
    for (const QString& name : folderEntries(folder))
        if (name != QLatin1String(kWorkspaceLockName))
            QFile::remove(joinPath(folder, name));
    lock.reset(); // unlocks and deletes the lock file
    QDir().rmdir(folder);
    return true;
}
