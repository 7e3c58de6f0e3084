/*
 * Writes the cell texts of a result record and puts records into the results grid, one at a time
 * or in blocks read from the archive file. ResultCellText formats each of the 12 columns from the
 * record and a GridFormat snapshot of language, decimal point and units. FormatFixed rounds the
 * numbers by hand from their exact decimal expansion. The unit switches and the StringGridOS
 * pointer are shared state: GridFormat::current copies the switches, and the record-only
 * StringGridOSAddLine does nothing while the pointer is null. Column titles come from keys
 * resolved through a lookup the caller gives.
 */
#include "table/GridRows.h"

#include "core/Messages.h"
#include "model/GaugeModel.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

bool ForceInKilonewtons = true;
bool StrengthInMegapascals = true;
ResultGrid* StringGridOS = nullptr;

GridFormat GridFormat::forLocale(int languageIndex, const QLocale& locale) {
    GridFormat f;
    f.languageIndex = languageIndex;
    f.decimalPoint = locale.decimalPoint();
    f.forceInKilonewtons = ForceInKilonewtons;
    f.strengthInMegapascals = StrengthInMegapascals;
    return f;
}

GridFormat GridFormat::current() {
    return forLocale(LanguageIndex, QLocale::system());
}

QString FormatFixed(double value, int decimals, const QString& decimalPoint) {
    // The cap of 59 keeps the digit read after the last kept decimal inside the 60 decimals
    // printed below.
    if (!std::isfinite(value) || decimals < 0 || decimals > 59)
        return QStringLiteral("-");
    // The exact decimal expansion, rounded by hand so that halves go away from zero whatever the
    // C library's own tie rule is. to_chars gives the digits printf("%.60f") gives, many times
    // faster than the C library's multi-precision printf.
    char buf[400];
    // The largest finite double has 309 integer digits, so 309 + 1 + 60 characters fit the buffer
    // with room left for the terminator; fabs drops the sign, which is put back at the end.
    const auto [end, error] =
        std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::fixed, 60);
    if (error != std::errc())
        return QStringLiteral("-");
    *end = '\0';
    const char* dot = std::strchr(buf, '.');
    const int intLength = int(dot - buf);
    // digits[0] takes the carry of a rounding that runs through every digit ("9.9996" -> "10.000").
    char digits[sizeof buf + 1];
    digits[0] = '0';
    std::memcpy(digits + 1, buf, size_t(intLength));
    std::memcpy(digits + 1 + intLength, dot + 1, size_t(decimals));
    const int length = 1 + intLength + decimals;
    // Halves round up on the magnitude: 0.25 with one decimal gives digits "002", the next digit
    // is '5', so they become "003" and the text "0.3"; -0.25 gives "-0.3".
    if (dot[1 + decimals] >= '5') {
        int i = length - 1;
        while (digits[i] == '9')
            digits[i--] = '0';
        ++digits[i];
    }
    // The leading '0' is dropped unless a carry reached it, as when 99.5 with no decimals becomes
    // "100".
    const int first = digits[0] == '0' ? 1 : 0;
    const int intDigits = length - first - decimals;
    // A value that rounds to all zeros, such as -0.04 with one decimal, is written "0.0" without a
    // sign.
    const bool zero = std::all_of(digits + first, digits + length, [](char c) { return c == '0'; });
    QString out;
    out.reserve(length + 2);
    if (value < 0 && !zero)
        out += QLatin1Char('-');
    out += QLatin1String(digits + first, intDigits);
    if (decimals > 0) {
        out += decimalPoint;
        out += QLatin1String(digits + first + intDigits, decimals);
    }
    return out;
}

namespace {
// At least two digits (0..255).
void appendTwoDigits(QString& out, int v) {
    // 5 becomes "05" and 123 becomes "123"; values of 100 and more keep their third digit.
    if (v >= 100)
        out += QChar(u'0' + v / 100);
    out += QChar(u'0' + (v / 10) % 10);
    out += QChar(u'0' + v % 10);
}
} // namespace

QString GridDateText(const ResultRecord& record, int languageIndex) {
    QString out;
    out.reserve(11);
    // Language 0 writes day.month.20yy and any other value writes 20yy.month.day; the year's two
    // digits always follow a fixed "20".
    if (languageIndex == 0) {
        appendTwoDigits(out, record.day);
        out += QLatin1Char('.');
        appendTwoDigits(out, record.month);
        out += QLatin1String(".20");
        appendTwoDigits(out, record.year);
    } else {
        out += QLatin1String("20");
        appendTwoDigits(out, record.year);
        out += QLatin1Char('.');
        appendTwoDigits(out, record.month);
        out += QLatin1Char('.');
        appendTwoDigits(out, record.day);
    }
    return out;
}

QString GridTimeText(const ResultRecord& record) {
    QString out;
    out.reserve(8);
    appendTwoDigits(out, record.hour);
    out += QLatin1Char(':');
    appendTwoDigits(out, record.minute);
    out += QLatin1Char(':');
    appendTwoDigits(out, record.second);
    return out;
}

QString ResultCellText(const ResultRecord& record, int column, const GridFormat& format) {
    const uint8_t c = record.conditions;
    switch (column) {
    case 0:
        return QString::number(record.number);
    case 1:
        return GridDateText(record, format.languageIndex);
    case 2:
        return GridTimeText(record);
    case 3:
        return ReadShortText(record.materialName, kRecordNameCapacity);
    case 4:
        // Kilogram-force is shown with one decimal, kilonewtons with three.
        return format.forceInKilonewtons ? FormatFixed(record.force, 3, format.decimalPoint)
                                         : FormatFixed(ForceToKgf(record.force), 1, format.decimalPoint);
    case 5:
    case 6: {
        // A NaN strength means the record has none, and both the strength column and the class
        // column then show "-".
        const float strength = Strength(record);
        if (std::isnan(strength))
            return QStringLiteral("-");
        if (column == 6)
            return ConcreteClass(strength);
        return format.strengthInMegapascals
                   ? FormatFixed(strength, 3, format.decimalPoint)
                   : FormatFixed(StrengthToKgfPerCm2(strength), 1, format.decimalPoint);
    }
    case 7:
        // A slip of zero or less counts as not recorded.
        return record.slip > 0.0f ? FormatFixed(record.slip, 1, format.decimalPoint) : QStringLiteral("-");
    case 8:
        return (c & RecordBits::Anchor24x48) ? QStringLiteral("24x48") : QStringLiteral("16x35");
    case 9:
        return (c & RecordBits::HeatTreatment) ? QStringLiteral("ТО") : QStringLiteral("НТ");
    case 10:
        return (c & RecordBits::StrengthOver50) ? QStringLiteral(">50") : QStringLiteral("<=50");
    case 11:
        return (c & RecordBits::AggregateOver50) ? QStringLiteral(">50") : QStringLiteral("<=50");
    default:
        return {};
    }
}

QStringList ResultRowTexts(const ResultRecord& record, const GridFormat& format) {
    QStringList cells;
    cells.reserve(kGridColumnCount);
    for (int column = 0; column < kGridColumnCount; ++column)
        cells << ResultCellText(record, column, format);
    return cells;
}

void StringGridOSAddLine(ResultGrid& grid, const ResultRecord& record, const GridFormat& format,
                         int archiveIndex) {
    int row;
    // A grid waiting for its first result has that result written into row 1 without changing the
    // row count.
    if (grid.WaitsForFirstResult()) {
        row = 1;
    } else {
        row = grid.RowCount();
        grid.SetRowCount(row + 1);
    }
    grid.SetRecordRow(row, record, format, archiveIndex);
}

void StringGridOSAddLine(const ResultRecord& record) {
    if (StringGridOS)
        StringGridOSAddLine(*StringGridOS, record, GridFormat::current());
}

bool AddIntactRecord(ResultGrid& grid, const ResultRecord& record, const GridFormat& format) {
    if (!RecordCrcIsIntact(record))
        return false;
    StringGridOSAddLine(grid, record, format);
    return true;
}

bool FillStringGridOS(ResultGrid& grid, const QString& archivePath, uint32_t& readCount,
                      const GridFormat& format, const std::function<void()>& pause, uint32_t* damaged) {
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kBlock = 8192; // records
    std::vector<ResultRecord> intact;
    std::vector<int> places;
    intact.reserve(size_t(kBlock));
    places.reserve(size_t(kBlock));
    int nextPlace = 0;
    if (damaged)
        *damaged = 0;
    for (bool first = true;; first = false) {
        const QByteArray bytes = file.read(kBlock * kResultRecordSize);
        // Bytes of a trailing partial record are ignored.
        const qsizetype whole = bytes.size() / kResultRecordSize;
        intact.clear();
        places.clear();
        // nextPlace counts every whole record, damaged ones too, so rows keep their archive
        // positions: when record 2 is damaged the rows get places 0, 1 and 3.
        for (qsizetype i = 0; i < whole; ++i, ++nextPlace) {
            ResultRecord record;
            std::memcpy(&record, bytes.constData() + i * kResultRecordSize, kResultRecordSize);
            if (RecordCrcIsIntact(record)) {
                intact.push_back(record);
                places.push_back(nextPlace);
            } else if (damaged) {
                ++*damaged;
            }
        }
        // readCount is only added to here, so it starts from the caller's value.
        readCount += uint32_t(intact.size());
        if (first)
            grid.BeginUpdate();
        grid.AppendRecordRows(intact, format, places);
        if (first)
            grid.EndUpdate();
        // A file whose length is an exact multiple of the block ends only after one more read that
        // returns nothing, and that read appends an empty block.
        if (bytes.size() < kBlock * kResultRecordSize)
            break;
        // pause never runs after the last block.
        if (pause)
            pause();
    }
    return true;
}

QStringList GridTitleKeys(bool forceInKilonewtons, bool strengthInMegapascals) {
    // Column 0 has no key; GridTitles writes "№" there instead of looking it up.
    return {QString(),
            QStringLiteral("Date"),
            QStringLiteral("Time"),
            QStringLiteral("Material"),
            forceInKilonewtons ? QStringLiteral("Fkn") : QStringLiteral("Fkgs"),
            strengthInMegapascals ? QStringLiteral("Rmpa") : QStringLiteral("Rkgscm"),
            QStringLiteral("Bx"),
            QStringLiteral("Slip"),
            QStringLiteral("Anchor"),
            QStringLiteral("Hardening"),
            QStringLiteral("HardClass"),
            QStringLiteral("CrushStone")};
}

QStringList GridTitles(const std::function<QString(const QString&)>& lookup, bool forceInKilonewtons,
                       bool strengthInMegapascals) {
    QStringList titles = GridTitleKeys(forceInKilonewtons, strengthInMegapascals);
    titles[0] = QStringLiteral("№");
    for (int c = 1; c < titles.size(); ++c)
        titles[c] = lookup(titles[c]);
    return titles;
}
