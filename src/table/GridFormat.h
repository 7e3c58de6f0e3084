#pragma once
// How the cells of a result row are written: the number formats, the date and time, and the
// texts of every column.
#include "model/ResultRecord.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// How the cells of a row are written.
struct GridFormat {
    int languageIndex = 1; // 0 Russian: dd.mm.20yy; 1 English: 20yy.mm.dd
    QString decimalPoint = QStringLiteral(".");
    bool forceInKilonewtons = true;
    bool strengthInMegapascals = true;

    static GridFormat forLocale(int languageIndex, const QLocale& locale);
    // LanguageIndex, QLocale::system() and the two unit switches as they are now.
    static GridFormat current();

    bool operator==(const GridFormat&) const = default;
};

// value with a fixed number of decimals ("0.000" = 3); halves round away from zero; a value
// that rounds to zero has no minus sign. Infinite or NaN: "-".
QString FormatFixed(double value, int decimals, const QString& decimalPoint);

QString GridDateText(const ResultRecord& record, int languageIndex);
QString GridTimeText(const ResultRecord& record);
// The 12 cell texts of a result. Strength and class are "-" when the record has no strength
// (slip equal to the embedment depth), the slip is "-" when none was recorded.
QStringList ResultRowTexts(const ResultRecord& record, const GridFormat& format);
// One of those texts (column 0..11); empty outside.
QString ResultCellText(const ResultRecord& record, int column, const GridFormat& format);
