/*
 * Carries each status call from the exchange thread into the thread of the context object.
 * handOver queues a lambda there and blocks the caller on the shared Waiting block until the
 * lambda marks its call done or abandon() is called; post queues a lambda without blocking. Both
 * check the abandoned flag under the mutex before queuing and again inside the lambda, so no
 * queued call starts after abandon(). The StatusSink overrides go through handOver, skip repeated
 * progress positions and pause after a red link.
 */
#include "device/HandOverStatusSink.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <memory>
#include <thread>

HandOverStatusSink::HandOverStatusSink(StatusSink& target, QObject* context, int redPauseMs)
    : target_(target), context_(context), redPauseMs_(redPauseMs) {}

void HandOverStatusSink::handOver(std::function<void()> call) {
    QObject* context = context_.data();
    if (!context)
        return; // the main window is gone: nobody to show anything to
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    // The shared_ptr copy keeps the Waiting block alive for this wait and for the queued lambda,
    // even if the sink itself is destroyed meanwhile.
    const std::shared_ptr<Waiting> waiting = waiting_;
    // done belongs to this one call, so a notify_all from another hand-over finishing cannot end
    // this wait early.
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard<std::mutex> lock(waiting->mutex);
        if (waiting->abandoned)
            return;
    }
    // Queued rather than blocking-queued: the wait below can also end when the program closes.
    // If the context object is destroyed first, Qt drops the pending call.
    QMetaObject::invokeMethod(
        context,
        [waiting, done, call = std::move(call)] {
            {
                std::lock_guard<std::mutex> lock(waiting->mutex);
                if (waiting->abandoned)
                    return;
            }
            // Counts the hand-overs in progress so that serving() tells the main thread it is
            // inside one.
            ++waiting->serving;
            call();
            --waiting->serving;
            {
                // done is set under the mutex so the waiter cannot miss it between checking the
                // predicate and going to sleep.
                std::lock_guard<std::mutex> lock(waiting->mutex);
                *done = true;
            }
            waiting->cv.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(waiting->mutex);
    waiting->cv.wait(lock, [&] { return *done || waiting->abandoned; });
}

void HandOverStatusSink::post(std::function<void()> call) {
    QObject* context = context_.data();
    if (!context)
        return;
    if (QThread::currentThread() == context->thread()) {
        call();
        return;
    }
    const std::shared_ptr<Waiting> waiting = waiting_;
    QMetaObject::invokeMethod(
        context,
        [waiting, call = std::move(call)] {
            {
                std::lock_guard<std::mutex> lock(waiting->mutex);
                if (waiting->abandoned)
                    return;
            }
            call();
        },
        Qt::QueuedConnection);
}

// Wakes every blocked caller; lambdas still in the main thread's queue then return without
// running.
void HandOverStatusSink::abandon() {
    {
        std::lock_guard<std::mutex> lock(waiting_->mutex);
        waiting_->abandoned = true;
    }
    waiting_->cv.notify_all();
}

void HandOverStatusSink::SetStatusBarGeneral(const QString& text) {
    handOver([t = &target_, text] { t->SetStatusBarGeneral(text); });
}
void HandOverStatusSink::PrintErrorToStatusBar(const QString& text) {
    handOver([t = &target_, text] { t->PrintErrorToStatusBar(text); });
}
void HandOverStatusSink::ProgressStart() {
    // Reset to -1 so the first ProgressSet after a start is handed over, even for the position
    // last shown.
    progress_ = -1;
    handOver([t = &target_] { t->ProgressStart(); });
}
void HandOverStatusSink::ProgressSet(int position) {
    if (position == progress_)
        return;
    progress_ = position;
    handOver([t = &target_, position] { t->ProgressSet(position); });
}
void HandOverStatusSink::ProgressHide() {
    progress_ = -1;
    handOver([t = &target_] { t->ProgressHide(); });
}

void HandOverStatusSink::setLink(Link colour, void (StatusSink::*call)()) {
    // Example: with the default 20 ms, red to green sleeps 20 ms in the calling thread before the
    // hand-over, so red stays visible; link_ is the calling thread's record, not the window's.
    if (link_ == Link::Red && redPauseMs_ > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(redPauseMs_));
    link_ = colour;
    handOver([t = &target_, call] { (t->*call)(); });
}

void HandOverStatusSink::LinkRed() {
    setLink(Link::Red, &StatusSink::LinkRed);
}
void HandOverStatusSink::LinkYellow() {
    setLink(Link::Yellow, &StatusSink::LinkYellow);
}
void HandOverStatusSink::LinkGreen() {
    setLink(Link::Green, &StatusSink::LinkGreen);
}
void HandOverStatusSink::LinkGrey() {
    setLink(Link::Grey, &StatusSink::LinkGrey);
}
