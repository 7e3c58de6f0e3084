#pragma once
// Windows-1251, the 8-bit code page of record and material names, the identity text and the
// Windows-written files. Our own table, so that the result never depends on the ICU build.
#include <QByteArray>
#include <QString>

QString cp1251ToUnicode(const char* data, qsizetype size);
inline QString cp1251ToUnicode(const QByteArray& bytes) { return cp1251ToUnicode(bytes.constData(), bytes.size()); }
// Characters without a Windows-1251 form become '?'.
QByteArray unicodeToCp1251(const QString& text);
