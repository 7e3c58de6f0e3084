/*
 * Makes text that may hold control characters harmless to show, as \xHH escapes, or as escaped
 * rich text.
 */
#include "core/ControlText.h"

#include <QByteArray>

QString EscapeControlCharacters(QStringView text, QStringView keep, bool escapeBackslash) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // QChar::Other_Control covers C0, DEL and C1, so every escaped code point is at most 0x9F.
        const bool control = c.category() == QChar::Other_Control && !keep.contains(c);
        if (control || (escapeBackslash && c == QLatin1Char('\\')))
            shown += QStringLiteral("\\x") +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QByteArray EscapeControlCharactersUtf8(const QByteArray& utf8) {
    bool clean = true;
    // A byte scan first, so clean input skips the UTF-16 round trip and comes back unchanged.
    for (qsizetype i = 0; clean && i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F)
            clean = false;
        // C1 controls U+0080..U+009F are C2 80..C2 9F.
        else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
            clean = false;
    }
    if (clean)
        return utf8;
    // The kept characters match the ones the scan lets pass.
    return EscapeControlCharacters(QString::fromUtf8(utf8), u"\t\r\n").toUtf8();
}

QString PlainTextAsRichText(const QString& text) {
    // Without '<' or '&' a rich-text guess has no markup to find.
    if (!text.contains(QLatin1Char('<')) && !text.contains(QLatin1Char('&')))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
