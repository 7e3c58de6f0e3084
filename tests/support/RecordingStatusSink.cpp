/*
 * Records each status call as a text line in calls, while lastText mirrors the status panel as set
 * by the general and error calls. The two readers filter calls back into general texts and
 * progress positions.
 */
#include "support/RecordingStatusSink.h"

void RecordingStatusSink::SetStatusBarGeneral(const QString& text) {
    calls << QStringLiteral("general: ") + text;
    lastText = text;
}
void RecordingStatusSink::PrintErrorToStatusBar(const QString& text) {
    calls << QStringLiteral("error: ") + text;
    lastText = text;
}
void RecordingStatusSink::ProgressStart() { calls << QStringLiteral("progress start"); }
void RecordingStatusSink::ProgressSet(int position) { calls << QStringLiteral("progress %1").arg(position); }
void RecordingStatusSink::ProgressHide() { calls << QStringLiteral("progress hide"); }
void RecordingStatusSink::LinkRed() { calls << QStringLiteral("link red"); }
void RecordingStatusSink::LinkYellow() { calls << QStringLiteral("link yellow"); }
void RecordingStatusSink::LinkGreen() { calls << QStringLiteral("link green"); }
void RecordingStatusSink::LinkGrey() { calls << QStringLiteral("link grey"); }

QStringList RecordingStatusSink::generalMessages() const {
    QStringList out;
    for (const QString& c : calls)
        if (c.startsWith(QLatin1String("general: ")))
            out << c.mid(9);
    return out;
}

QList<int> RecordingStatusSink::progressPositions() const {
    QList<int> out;
    for (const QString& c : calls) {
        bool ok = false;
        if (c.startsWith(QLatin1String("progress "))) {
            // This is the same nine-character prefix; "progress start" and "progress hide" fail
            // toInt and are skipped, which leaves only the numbers.
            const int v = c.mid(9).toInt(&ok);
            if (ok)
                out << v;
        }
    }
    return out;
}
