#pragma once
// A StatusSink that records every call as a line: "general: text", "error: text",
// "progress start", "progress 36", "progress hide", "link red" ...
#include "core/StatusSink.h"

#include <QStringList>

class RecordingStatusSink : public StatusSink {
public:
    void SetStatusBarGeneral(const QString& text) override;
    void PrintErrorToStatusBar(const QString& text) override;
    void ProgressStart() override;
    void ProgressSet(int position) override;
    void ProgressHide() override;
    void LinkRed() override;
    void LinkYellow() override;
    void LinkGreen() override;
    void LinkGrey() override;

    QStringList calls;
    QString lastText; // text of the status panel
    QStringList generalMessages() const;
    QList<int> progressPositions() const;
};
