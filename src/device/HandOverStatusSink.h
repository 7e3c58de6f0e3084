#pragma once
// The exchange thread's hand-overs: every call is carried out in the main thread (the thread of
// `context`) while the calling thread waits for it to finish. Calls made in the main thread run
// at once. Once abandon() is called (the program is closing), waiting hand-overs return and new
// ones are dropped, so the thread can end while the main thread no longer serves it. `context`
// must outlive the calling thread's use of the sink (or abandon() be called first).
// The link colours wait 20 ms before a change while the indicator is red. A progress position
// equal to the one handed over last is not handed over again (it would change nothing).
#include "core/StatusSink.h"

#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

class HandOverStatusSink final : public StatusSink {
public:
    HandOverStatusSink(StatusSink& target, QObject* context, int redPauseMs = 20);

    void SetStatusBarGeneral(const QString& text) override;
    void PrintErrorToStatusBar(const QString& text) override;
    void ProgressStart() override;
    void ProgressSet(int position) override;
    void ProgressHide() override;
    void LinkRed() override;
    void LinkYellow() override;
    void LinkGreen() override;
    void LinkGrey() override;

    // Runs `call` in the main thread and waits for it (other hand-overs, e.g. the window title).
    void handOver(std::function<void()> call);
    // Runs `call` in the main thread without waiting for it: calls run in the order they were
    // made, each before any later hand-over returns (e.g. the new grid rows of a read, which the
    // read's progress steps and closing message then follow).
    void post(std::function<void()> call);
    void abandon();
    // True while the main thread carries out a hand-over (main thread only).
    bool serving() const { return waiting_->serving > 0; }

private:
    enum class Link { Unknown, Red, Yellow, Green, Grey };
    void setLink(Link colour, void (StatusSink::*call)());

    StatusSink& target_;
    QPointer<QObject> context_;
    int redPauseMs_;
    Link link_ = Link::Unknown; // as the calling thread last set it
    int progress_ = -1;         // the position last handed over; -1 unknown (bar started or hidden)
    // Shared with the queued calls, which may outlive this object.
    struct Waiting {
        std::mutex mutex;
        std::condition_variable cv;
        bool abandoned = false;
        int serving = 0; // hand-overs being carried out in the main thread (main thread only)
    };
    std::shared_ptr<Waiting> waiting_ = std::make_shared<Waiting>();
};
