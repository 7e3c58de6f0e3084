#include "status/StatusHistory.h"

QStringList StatusHistory::post(const QString& text, bool historyWindowExists) {
    // One reading of the clock serves both the first-call day and the line's time, so the first
    // message never gets a date line even when it is posted at midnight.
    const QDateTime now = clock_.now();
    if (!daySet_) {
        day_ = now.date();
        daySet_ = true;
    }
    QStringList lines;
    if (!historyWindowExists)
        return lines;
    if (now.date() != day_) {
        day_ = now.date();
        lines.append(day_.toString(QStringLiteral("dd.MM.yyyy")));
    }
    lines.append(now.time().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(": ") + text);
    return lines;
}
