#pragma once
// Where messages, progress and the link indicator go. The main window implements it on its
// status bar; tests record the calls. Every call is made on the main thread.
#include <QString>

class StatusSink {
public:
    virtual ~StatusSink() = default;
    // General message: status bar and, time-stamped, the message history.
    virtual void SetStatusBarGeneral(const QString& text) = 0;
    // Message of the device search: status bar only, hides the progress bar.
    virtual void PrintErrorToStatusBar(const QString& text) = 0;
    virtual void ProgressStart() = 0;
    virtual void ProgressSet(int position) = 0;
    virtual void ProgressHide() = 0;
    virtual void LinkRed() = 0;
    virtual void LinkYellow() = 0;
    virtual void LinkGreen() = 0;
    virtual void LinkGrey() = 0;
};
