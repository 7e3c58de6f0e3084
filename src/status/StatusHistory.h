#pragma once
// The message history's text: "hh:mm:ss: text" lines, with a "dd.mm.yyyy" date line before the
// first message of each day after the day the first message was posted.
#include "core/Clock.h"

#include <QDate>
#include <QStringList>

class StatusHistory {
public:
    explicit StatusHistory(const Clock& clock) : clock_(clock) {}

    // One SetStatusBarGeneral call: the lines to append to the history memo (empty when the
    // history window does not exist yet or any more; the day is still remembered on the first call).
    QStringList post(const QString& text, bool historyWindowExists);

private:
    const Clock& clock_;
    QDate day_;
    bool daySet_ = false;
};
