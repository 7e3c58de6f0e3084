#include "core/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit of links followed in one look-up

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString folderOf(const QString& path) {
    const QString folder = QFileInfo(path).path();
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

// A link the kernel would not follow for this user: in a sticky or world-writable folder, owned
// neither by the user nor by the folder's owner.
bool foreignLinkInSharedFolder(const QString& link, const struct stat& linkStat) {
    struct stat folder {};
    if (::stat(encoded(folderOf(link)).constData(), &folder) != 0)
        return true; // a folder that cannot be looked at is no place to follow a link into
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) != 0;
    return shared && linkStat.st_uid != ::geteuid() && linkStat.st_uid != folder.st_uid;
}

QString randomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
    return suffix;
}

bool writeAll(int fd, const char* data, qint64 length, int& error) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

} // namespace

QString FileResult::text() const {
    return reason.isEmpty() ? path : path + QStringLiteral(": ") + reason;
}

SafeFile::SafeFile(const QString& path, Durability durability)
    : requested_(path), target_(path), durability_(durability), result_(FileResult::success(path)) {}

SafeFile::~SafeFile() {
    dropTemporary();
}

void SafeFile::setPermissions(unsigned mode) {
    mode_ = int(mode & 07777);
}

void SafeFile::setInPlaceFallback(bool allowed) {
    fallback_ = allowed;
}

bool SafeFile::fail(const QString& reason) {
    if (result_.ok)
        result_ = FileResult::failure(requested_, reason);
    setErrorString(reason);
    return false;
}

bool SafeFile::failErrno(int error) {
    return fail(qt_error_string(error));
}

bool SafeFile::open(OpenMode mode) {
    if (isOpen() || fd_ >= 0 || !(mode & WriteOnly) || (mode & (ReadOnly | Append)))
        return fail(QStringLiteral("not a mode this file can be written in"));
    if (requested_.isEmpty())
        return fail(QStringLiteral("no file name"));

    // Where the bytes go: through links the kernel would follow for this user, never through one
    // another user placed in a shared folder.
    struct stat st {};
    bool exists = false;
    for (int hops = 0;; ++hops) {
        if (::lstat(encoded(target_).constData(), &st) != 0) {
            if (errno != ENOENT)
                return failErrno(errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (hops == kMaxLinks)
            return failErrno(ELOOP);
        if (foreignLinkInSharedFolder(target_, st))
            return fail(QStringLiteral("it is a symbolic link that another user placed in a shared folder; "
                                       "the program does not write through it"));
        target_ = QFileInfo(target_).symLinkTarget();
    }
    if (exists && S_ISDIR(st.st_mode))
        return failErrno(EISDIR);
    // A file the user may not write is not replaced behind its back (the folder would allow it).
    if (exists && ::access(encoded(target_).constData(), W_OK) != 0)
        return failErrno(errno);
    const int createMode = mode_ >= 0 ? mode_ : 0666;

    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or a pipe (/dev/stdout, say) has no older content to keep: written directly.
        fd_ = ::open(encoded(target_).constData(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            return failErrno(errno);
        device_ = true;
        return QIODevice::open(WriteOnly | Unbuffered);
    }
    if (exists && mode_ < 0)
        mode_ = int(st.st_mode & 07777); // a replaced file keeps its permissions

    const QFileInfo info(target_);
    const QString base = folderOf(target_) + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const QString candidate = base + randomSuffix();
        fd_ = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd_ >= 0)
            temporary_ = candidate;
        else if ((error = errno) != EEXIST)
            break;
    }
    if (fd_ < 0) {
        const bool noTemporary = error == EACCES || error == EPERM;
        if (!(fallback_ && noTemporary && exists && S_ISREG(st.st_mode)))
            return failErrno(error);
        // The folder takes no new file, but the file itself may be written: its older bytes are
        // kept until the new ones are complete.
        QFile old(target_);
        if (!old.open(QIODevice::ReadOnly))
            return fail(old.errorString());
        previous_ = old.readAll();
        if (previous_.size() != old.size())
            return fail(old.errorString());
        fd_ = ::open(encoded(target_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            return failErrno(errno);
        inPlace_ = true;
    }
    size_ = 0;
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::writeData(const char* data, qint64 length) {
    if (!result_.ok || fd_ < 0)
        return -1;
    // Small writes (a PDF writer makes thousands) are gathered; every flush is checked, and the
    // last one happens before the sync, so nothing can be lost unseen.
    if (buffer_.size() + length > kBufferSize && !flushBuffer())
        return -1;
    if (length >= kBufferSize) {
        int error = 0;
        if (!writeAll(fd_, data, length, error)) {
            failErrno(error);
            return -1;
        }
    } else {
        buffer_.append(data, length);
    }
    size_ = std::max(size_, pos() + length);
    return length;
}

bool SafeFile::flushBuffer() {
    if (buffer_.isEmpty())
        return result_.ok;
    int error = 0;
    const bool written = writeAll(fd_, buffer_.constData(), buffer_.size(), error);
    buffer_.clear();
    return written || failErrno(error);
}

bool SafeFile::seek(qint64 pos) {
    if (fd_ < 0 || !flushBuffer() || !QIODevice::seek(pos))
        return false;
    if (::lseek(fd_, off_t(pos), SEEK_SET) < 0)
        return failErrno(errno);
    return true;
}

qint64 SafeFile::size() const {
    return size_;
}

FileResult SafeFile::finish() {
    if (finished_)
        return result_;
    if (fd_ < 0) {
        if (result_.ok)
            fail(QStringLiteral("the file was not opened"));
        return result_;
    }
    flushBuffer();
    QIODevice::close();
    if (result_.ok && durability_ == Durability::Synced && !device_ && ::fdatasync(fd_) != 0)
        failErrno(errno); // the data may never reach the disk: not saved
    if (result_.ok && !temporary_.isEmpty() && mode_ >= 0 && ::fchmod(fd_, mode_t(mode_)) != 0)
        failErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && result_.ok)
        failErrno(errno);
    if (!result_.ok) {
        dropTemporary();
        return result_;
    }
    finished_ = true;
    if (inPlace_) {
        if (mode_ >= 0)
            ::chmod(encoded(target_).constData(), mode_t(mode_));
        previous_.clear();
        inPlace_ = false;
    }
    return result_;
}

FileResult SafeFile::commit() {
    if (!finish() || temporary_.isEmpty())
        return result_;
    if (::rename(encoded(temporary_).constData(), encoded(target_).constData()) != 0) {
        failErrno(errno);
        dropTemporary();
        return result_;
    }
    temporary_.clear();
    if (durability_ == Durability::Synced) {
        // The new name itself is made durable; the file is in place whatever this says.
        const int folder = ::open(encoded(folderOf(target_)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return result_;
}

void SafeFile::cancel() {
    if (result_.ok)
        fail(QStringLiteral("cancelled"));
    QIODevice::close();
    dropTemporary();
}

void SafeFile::dropTemporary() {
    buffer_.clear();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.isEmpty()) {
        ::unlink(encoded(temporary_).constData());
        temporary_.clear();
    }
    if (inPlace_) {
        restoreInPlace();
        inPlace_ = false;
    }
}

bool SafeFile::restoreInPlace() {
    const int fd = ::open(encoded(target_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    int error = 0;
    const bool written = writeAll(fd, previous_.constData(), previous_.size(), error) && ::fdatasync(fd) == 0;
    ::close(fd);
    previous_.clear();
    return written;
}

FileResult CommitTogether(const std::vector<SafeFile*>& files) {
    // Each older file keeps a second name (a hard link) until every new file is in place, so a
    // failure half-way puts all of them back.
    struct Kept {
        QString target;
        QString backup; // empty: there was no older file
    };
    std::vector<Kept> kept;
    auto forgetBackups = [&kept] {
        for (const Kept& k : kept)
            if (!k.backup.isEmpty())
                ::unlink(encoded(k.backup).constData());
    };
    auto dropAll = [&files](FileResult failed) {
        for (SafeFile* file : files)
            file->cancel();
        return failed;
    };
    for (SafeFile* file : files) {
        if (const FileResult finished = file->finish(); !finished) {
            forgetBackups();
            return dropAll(finished);
        }
        Kept k{file->targetPath(), {}};
        struct stat st {};
        if (::lstat(encoded(k.target).constData(), &st) == 0) {
            const QString base = folderOf(k.target) + QStringLiteral("/.") + QFileInfo(k.target).fileName() +
                                 QStringLiteral(".old.");
            int error = EEXIST;
            for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
                const QString candidate = base + randomSuffix();
                error =
                    ::link(encoded(k.target).constData(), encoded(candidate).constData()) == 0 ? 0 : errno;
                // A file system without hard links (a memory stick's) keeps a copy instead.
                if (error != 0 && error != EEXIST && QFile::copy(k.target, candidate))
                    error = 0;
                if (error == 0)
                    k.backup = candidate;
            }
            if (error != 0) {
                forgetBackups();
                return dropAll(FileResult::failure(k.target, qt_error_string(error)));
            }
        }
        kept.push_back(k);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const FileResult put = files[i]->commit();
        if (put)
            continue;
        for (size_t j = 0; j < i; ++j) {
            Kept& k = kept[j];
            if (k.backup.isEmpty())
                ::unlink(encoded(k.target).constData());
            else if (::rename(encoded(k.backup).constData(), encoded(k.target).constData()) == 0)
                k.backup.clear();
        }
        forgetBackups();
        return dropAll(put);
    }
    forgetBackups();
    return FileResult::success(files.empty() ? QString() : files.back()->targetPath());
}

FileResult WriteFileSafely(const QString& path, const QByteArray& bytes, SafeFile::Durability durability) {
    return WriteFileSafely(
        path, [&bytes](QIODevice* out) { return out->write(bytes) == bytes.size(); }, durability);
}

FileResult WriteFileSafely(const QString& path, const std::function<bool(QIODevice*)>& write,
                           SafeFile::Durability durability) {
    SafeFile file(path, durability);
    if (!file.open(QIODevice::WriteOnly))
        return file.result();
    if (!write(&file)) {
        FileResult failed = file.result();
        if (failed.ok)
            failed = FileResult::failure(path, QStringLiteral("the data could not be written"));
        file.cancel();
        return failed;
    }
    return file.commit();
}

FileResult RemoveFile(const QString& path) {
    if (::unlink(encoded(path).constData()) == 0 || errno == ENOENT)
        return FileResult::success(path);
    return FileResult::failure(path, qt_error_string(errno));
}
