#pragma once
// The outcome of a project command (open, save, read, merge, delete) as it travels up to whoever
// shows it: success, or the message of the failure in the current language, the file concerned
// and the system's reason. The window chooses the box, the command line prints it.
#include "core/SafeFile.h"

#include <QDir>
#include <QString>

struct ProjectResult {
    enum class Kind {
        Done,
        NotRead,    // a file could not be opened, read or understood
        NotWritten, // a file could not be written
        Cancelled,  // the user declined a question: nothing to report
    };
    Kind kind = Kind::Done;
    QString message; // the design's message; empty on success
    QString file;    // the file concerned
    QString reason;  // the system's reason (or why the file is not usable)

    explicit operator bool() const { return kind == Kind::Done; }
    static ProjectResult done() { return {}; }
    static ProjectResult notRead(const QString& message, const QString& file, const QString& reason) {
        return {Kind::NotRead, message, file, reason};
    }
    static ProjectResult notWritten(const QString& message, const QString& file, const QString& reason) {
        return {Kind::NotWritten, message, file, reason};
    }
    static ProjectResult notWritten(const QString& message, const FileResult& written) {
        return {Kind::NotWritten, message, written.path, written.reason};
    }
    static ProjectResult cancelled() { return {Kind::Cancelled, {}, {}, {}}; }
    // "FILE: REASON" (the command line's form); the file in the system's notation.
    QString detail() const {
        QString text = QDir::toNativeSeparators(file);
        if (!reason.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + reason;
        return text;
    }
    // The message and, on a second line, the file and the reason (a box's text).
    QString text() const {
        const QString second = detail();
        return second.isEmpty() ? message : message + QLatin1Char('\n') + second;
    }
};
