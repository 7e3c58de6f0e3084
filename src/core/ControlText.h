#pragma once
// Text from files and from the instrument on its way to a terminal or a status line: control
// characters would act there (an escape sequence's ESC, a bell, a line break), so they are shown
// as \xHH instead.
#include <QByteArray>
#include <QString>
#include <QStringView>

// `text` with every control character (C0, DEL, C1) not in `keep` as \xHH; with
// `escapeBackslash` the backslash too (\x5C), so that the shown text tells exactly what came.
QString EscapeControlCharacters(QStringView text, QStringView keep = {}, bool escapeBackslash = false);
// The same for UTF-8 bytes: TAB, CR and LF kept; the bytes given back untouched when they hold no
// other control character.
QByteArray EscapeControlCharactersUtf8(const QByteArray& utf8);

// `text` for a place that takes rich text when the text looks like it (tool tips, message boxes,
// chart labels): shown as it is, never as markup. Text without '<' or '&' stays as it is; other
// text becomes escaped HTML that keeps its spaces and line breaks.
QString PlainTextAsRichText(const QString& text);
