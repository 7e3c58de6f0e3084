#pragma once
// The one way the program writes a file: the new bytes go to a temporary file beside the target,
// every write is checked as it happens, the data is forced to the disk, and only then does the
// temporary file take the target's name in one step. Whatever fails on the way, the older file
// stays as it was and no temporary file is left behind; the result names the file and the
// system's reason.
//
// A target that is a symbolic link is written through (the link stays), except where the kernel
// would refuse to follow it: a link in a sticky or world-writable folder that belongs neither to
// the user nor to the folder's owner is refused, so that another user cannot point the program's
// output at the user's files.
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <vector>

// The outcome of writing (or removing) one file.
struct FileResult {
    bool ok = true;
    QString path;   // the file the result is about
    QString reason; // the system's reason, empty on success

    explicit operator bool() const { return ok; }
    static FileResult success(const QString& path) { return {true, path, {}}; }
    static FileResult failure(const QString& path, const QString& reason) { return {false, path, reason}; }
    // "PATH: REASON" (the command line's form).
    QString text() const;
};

class SafeFile final : public QIODevice {
public:
    // Files of the workspace do not outlive the run: they skip the sync to the disk (which would
    // cost more than the work that writes them) and keep every other check.
    enum class Durability { Synced, WorkspaceOnly };

    explicit SafeFile(const QString& path, Durability durability = Durability::Synced);
    ~SafeFile() override; // an uncommitted file is dropped

    // The permission bits the file gets (e.g. 0600 for files that hold the user's paths). Without
    // it a new file gets 0666 less the umask and a replaced file keeps the older file's bits.
    void setPermissions(unsigned mode);
    // For a folder that cannot hold a temporary file (and only then): the target is written in
    // place, with its older bytes kept until the new ones are complete and put back on failure.
    void setInPlaceFallback(bool allowed);

    // Only QIODevice::WriteOnly. Writes are gathered in a buffer of the writer's own whose every
    // flush is checked (the last one before the sync).
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;
    qint64 size() const override;

    // Syncs and closes the new file without putting it in place yet (so that several files can be
    // made complete before any of them replaces an older one).
    FileResult finish();
    // Finishes when not yet done and puts the file in place. The first failure of any step is
    // the result.
    FileResult commit();
    // Drops the new file; the older one stays.
    void cancel();
    // The first failure so far (ok while nothing failed).
    const FileResult& result() const { return result_; }
    // The path that is written: the target, or the file a permitted link points at.
    const QString& targetPath() const { return target_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    static constexpr qint64 kBufferSize = 64 * 1024;

    bool flushBuffer();
    bool fail(const QString& reason);
    bool failErrno(int error);
    void dropTemporary();
    bool restoreInPlace();

    QString requested_;
    QString target_;
    QString temporary_;
    Durability durability_;
    int fd_ = -1;
    int mode_ = -1;
    bool fallback_ = false;
    bool inPlace_ = false;
    bool device_ = false; // a device or pipe, written directly
    bool finished_ = false;
    QByteArray previous_; // the older bytes of an in-place write
    QByteArray buffer_;   // written bytes not yet handed to the system
    qint64 size_ = 0;
    FileResult result_;
};

// Puts several files in place as one: when any of them fails, the ones already put in place get
// their older files back (or are removed where there was none), and the rest are dropped.
FileResult CommitTogether(const std::vector<SafeFile*>& files);

// Writes `bytes` as the whole file.
FileResult WriteFileSafely(const QString& path, const QByteArray& bytes,
                           SafeFile::Durability durability = SafeFile::Durability::Synced);
// Writes the file with `write`, which returns false when it failed (its reason, when the device
// had none, is `what`).
FileResult WriteFileSafely(const QString& path, const std::function<bool(QIODevice*)>& write,
                           SafeFile::Durability durability = SafeFile::Durability::Synced);

// Removes a file, with the system's reason when it cannot (a file that is not there is success).
FileResult RemoveFile(const QString& path);
