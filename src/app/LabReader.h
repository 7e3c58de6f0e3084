#pragma once
// The lab archive's long reads (the statistics' samples, the CSV file, the report's rows) on a
// thread of their own, through a connection of their own to the same archive, so that a window
// stays responsive while a million results are read. Reads run one at a time in the order they
// were asked for; each one's outcome is handed to its `done` on the reader's thread.
//
// A read can be dropped: dropped before it starts, it never runs; dropped while it runs, it is
// told to stop where it can, and its outcome is never handed over. Deleting the reader drops
// every read and does not wait for a running one: its thread ends by itself once the read
// returns, and the program waits for it when it ends.
#include "lab/LabArchive.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

class LabReader : public QObject {
    Q_OBJECT
public:
    // The reading side: the archive, open at the reader's address, and `stopped`, true once the
    // read was dropped. Runs on the reading thread: it must touch nothing of the windows.
    using Work =
        std::function<lab::LabResult(lab::LabArchive& archive, const std::function<bool()>& stopped)>;
    // The outcome: the work's result, or why the archive could not be opened.
    using Done = std::function<void(const lab::LabResult& result)>;

    struct Job;
    // A read that was asked for.
    class Ticket {
    public:
        Ticket() = default;
        // Asked, and neither handed over nor dropped yet.
        bool pending() const;

    private:
        friend class LabReader;
        explicit Ticket(std::shared_ptr<Job> job) : job_(std::move(job)) {}
        std::shared_ptr<Job> job_;
    };

    explicit LabReader(QObject* parent = nullptr);
    ~LabReader() override;

    // The archive the following reads open; reads asked before are dropped.
    void setUrl(const QString& url);
    QString url() const { return url_; }
    Ticket read(Work work, Done done);
    // Drops the read (nothing when it was handed over or dropped already).
    void drop(Ticket& ticket);
    // Some read is pending.
    bool busy() const { return !pending_.isEmpty(); }

    // Readers' threads still running after their reader was deleted, waited for at most
    // `milliseconds`; true when none is left. The program's end waits for them without a limit.
    static bool waitForDetached(int milliseconds);
    // Called on the reading thread just before each read's work (tests hold a read there);
    // empty for none.
    static void setBeforeWork(std::function<void()> hook);

signals:
    // A read was asked for, handed over or dropped.
    void pendingChanged();

private:
    struct Shared;
    void handOver(const std::shared_ptr<Job>& job, const lab::LabResult& result);
    void forget(const std::shared_ptr<Job>& job);

    QString url_;
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr; // lives on the reading thread: the reads are queued to it
    std::shared_ptr<Shared> shared_;
    QList<std::shared_ptr<Job>> pending_;
};
