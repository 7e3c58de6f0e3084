#include "app/LabReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

struct LabReader::Job {
    Work work; // read and cleared on the reading thread
    Done done; // the reader's thread only
    QString url;
    std::atomic_bool dropped{false};
    bool over = false; // handed over or dropped (the reader's thread only)
};

struct LabReader::Shared {
    QMutex mutex;
    LabReader* receiver = nullptr; // under `mutex`: null once the reader is gone
    // The reading thread's own.
    std::unique_ptr<lab::LabArchive> archive;
    QString openUrl;
};

namespace {

// How long a deleted reader waits for its thread before leaving it to end by itself: long enough
// for an idle thread to close its connection, short enough not to be felt when a read runs.
constexpr int kJoinMilliseconds = 100;

// Threads of deleted readers that were still reading (the main thread's only).
QList<QThread*>& detachedThreads() {
    static QList<QThread*> threads;
    return threads;
}

void waitForDetachedAtExit() {
    LabReader::waitForDetached(-1);
}

QMutex beforeWorkMutex;
std::function<void()> beforeWorkHook; // under beforeWorkMutex

void runBeforeWork() {
    std::function<void()> hook;
    {
        const QMutexLocker lock(&beforeWorkMutex);
        hook = beforeWorkHook;
    }
    if (hook)
        hook();
}

} // namespace

bool LabReader::Ticket::pending() const {
    return job_ && !job_->over;
}

LabReader::LabReader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->receiver = this;
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("LabReader"));
    context_ = new QObject;
    context_->moveToThread(thread_);
    connect(thread_, &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

LabReader::~LabReader() {
    for (const std::shared_ptr<Job>& job : std::as_const(pending_)) {
        job->dropped = true;
        job->over = true;
        job->done = nullptr;
    }
    pending_.clear();
    {
        const QMutexLocker lock(&shared_->mutex);
        shared_->receiver = nullptr;
    }
    // The connection is closed on the thread that opened it, after the read that runs, if any.
    QMetaObject::invokeMethod(
        context_,
        [shared = shared_] {
            shared->archive.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kJoinMilliseconds))) {
        delete thread_;
        return;
    }
    static const bool atExit = [] {
        qAddPostRoutine(waitForDetachedAtExit);
        return true;
    }();
    Q_UNUSED(atExit);
    detachedThreads().append(thread_);
}

void LabReader::setBeforeWork(std::function<void()> hook) {
    const QMutexLocker lock(&beforeWorkMutex);
    beforeWorkHook = std::move(hook);
}

bool LabReader::waitForDetached(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    QList<QThread*>& threads = detachedThreads();
    for (qsizetype i = 0; i < threads.size();) {
        if (!threads[i]->wait(deadline)) {
            ++i;
            continue;
        }
        delete threads.takeAt(i);
    }
    return threads.isEmpty();
}

void LabReader::setUrl(const QString& url) {
    const bool wasBusy = busy();
    for (const std::shared_ptr<Job>& job : std::as_const(pending_)) {
        job->dropped = true;
        job->over = true;
        job->done = nullptr;
    }
    pending_.clear();
    url_ = url;
    if (wasBusy)
        emit pendingChanged();
}

LabReader::Ticket LabReader::read(Work work, Done done) {
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->done = std::move(done);
    job->url = url_;
    pending_.append(job);
    QMetaObject::invokeMethod(
        context_,
        [shared = shared_, job] {
            if (job->dropped) {
                job->work = nullptr;
                return;
            }
            lab::LabResult result;
            // One connection per address, opened on this thread at its first read and kept.
            if (!shared->archive || shared->openUrl != job->url || !shared->archive->isOpen()) {
                shared->archive = std::make_unique<lab::LabArchive>();
                shared->openUrl = job->url;
                result = shared->archive->open(job->url);
                if (!result)
                    shared->archive.reset();
            }
            if (result) {
                runBeforeWork();
                const std::function<bool()> stopped = [job] { return job->dropped.load(); };
                if (!stopped())
                    result = job->work(*shared->archive, stopped);
            }
            job->work = nullptr;
            const QMutexLocker lock(&shared->mutex);
            if (LabReader* receiver = shared->receiver)
                QMetaObject::invokeMethod(
                    receiver, [receiver, job, result] { receiver->handOver(job, result); },
                    Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    emit pendingChanged();
    return Ticket(job);
}

void LabReader::drop(Ticket& ticket) {
    if (ticket.pending()) {
        ticket.job_->dropped = true;
        forget(ticket.job_);
    }
    ticket.job_.reset();
}

void LabReader::forget(const std::shared_ptr<Job>& job) {
    job->over = true;
    job->done = nullptr;
    pending_.removeOne(job);
    emit pendingChanged();
}

void LabReader::handOver(const std::shared_ptr<Job>& job, const lab::LabResult& result) {
    if (job->over || job->dropped)
        return;
    const Done done = std::move(job->done);
    forget(job);
    // Last: `done` may delete the reader.
    if (done)
        done(result);
}
