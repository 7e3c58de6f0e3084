/*
 * Turns group statistics into a table of language texts, a plain-text rendering of that table, and
 * JSON. StatsTable looks up titles through the caller's lookup and formats figures with
 * FormatFixed and the given decimal point, and StatsPlainText then pads those texts into aligned
 * columns. StatsJson works from the figures themselves rather than from the texts, so its numbers
 * are not rounded. The order of StatsColumnKeys must match the order of the cells each row is
 * built with.
 */
#include "stats/StatsTable.h"

#include "table/GridRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

QStringList StatsColumnKeys() {
    return {QStringLiteral("Material"), QStringLiteral("StatN"),   QStringLiteral("StatUndef"),
            QStringLiteral("StatMean"), QStringLiteral("StatSd"),  QStringLiteral("StatCv"),
            QStringLiteral("StatMin"),  QStringLiteral("StatMax"), QStringLiteral("StatB95"),
            QStringLiteral("StatClass")};
}

StatsTableText StatsTable(const QList<StrengthGroupStats>& stats, StrengthUnit unit,
                          const std::function<QString(const QString&)>& lookup, const QString& decimalPoint) {
    StatsTableText table;
    const QString unitText =
        lookup(unit == StrengthUnit::Mpa ? QStringLiteral("StatUnitMpa") : QStringLiteral("StatUnitKgf"));
    const QStringList keys = StatsColumnKeys();
    for (int c = 0; c < keys.size(); ++c) {
        QString title = lookup(keys[c]);
        // Indexes 3, 4, 6, 7 and 8 are StatMean, StatSd, StatMin, StatMax and StatB95, the columns
        // that hold a strength; the count columns, Vm (a percentage) and the class get no unit.
        if (c == 3 || c == 4 || c == 6 || c == 7 || c == 8)
            title += QStringLiteral(", ") + unitText;
        table.titles << title;
    }
    // The unit decides the precision of every strength cell, three decimals in MPa and one in
    // kgf/cm2, while Vm always keeps one decimal.
    const int decimals = unit == StrengthUnit::Mpa ? 3 : 1;
    const auto strength = [&](const std::optional<double>& v) {
        return v ? FormatFixed(*v, decimals, decimalPoint) : QStringLiteral("-");
    };
    for (const StrengthGroupStats& s : stats) {
        // The line of all results is named from the language; a material line shows the material
        // name as stored.
        table.rows << QStringList{s.allResults ? lookup(QStringLiteral("StatAll")) : s.material,
                                  QString::number(s.n),
                                  QString::number(s.undefined),
                                  strength(s.mean),
                                  strength(s.sd),
                                  s.cv ? FormatFixed(*s.cv, 1, decimalPoint) : QStringLiteral("-"),
                                  strength(s.min),
                                  strength(s.max),
                                  strength(s.b95),
                                  s.className.value_or(QStringLiteral("-"))};
    }
    return table;
}

QString StatsPlainText(const StatsTableText& table) {
    QList<QStringList> lines = table.rows;
    lines.prepend(table.titles);
    // The widths are sized by the titles, so any cell beyond the number of titles is neither
    // measured nor printed.
    QList<qsizetype> widths(table.titles.size(), 0);
    for (const QStringList& line : lines)
        for (qsizetype c = 0; c < line.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    QString out;
    for (const QStringList& line : lines) {
        QString text;
        for (qsizetype c = 0; c < line.size() && c < widths.size(); ++c) {
            if (c)
                text += QStringLiteral("  ");
            // With a width of 6, "B 25" in a figure column becomes "  B 25", while a 4-character
            // name in the first column becomes "M300  ".
            text += c == 0 ? line[c].leftJustified(widths[c]) : line[c].rightJustified(widths[c]);
        }
        // Padding of the first column or of empty right-aligned cells would otherwise leave blanks
        // at the end of a line.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        out += text + QLatin1Char('\n');
    }
    return out;
}

namespace {
// A one-element JSON array lets QJsonDocument do the escaping and quoting of the string; the loop
// then copies everything between the leading '[' and the trailing ']'.
QByteArray jsonString(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // DEL and the C1 controls (a terminal acts on some) as \u escapes too, like the C0 ones.
    QByteArray out;
    for (qsizetype i = 1; i + 1 < array.size(); ++i) { // the string without the array's brackets
        const auto b = static_cast<unsigned char>(array[i]);
        // next is 0 when byte i + 1 is the closing bracket, so a lone 0xC2 there is copied as it
        // is.
        const auto next = i + 2 < array.size() ? static_cast<unsigned char>(array[i + 1]) : 0;
        if (b == 0x7F) {
            out += "\\u007f";
        } else if (b == 0xC2 && next >= 0x80 && next < 0xA0) {
            out += "\\u00" + QByteArray::number(next, 16);
            ++i;
        } else {
            out += char(b);
        }
    }
    return out;
}

QByteArray jsonNumber(const std::optional<double>& v) {
    // Shortest text that reads back as the same double.
    return v ? QByteArray::number(*v, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
}
} // namespace

// Each object goes on its own line indented by two blanks, and an empty list gives "[]" followed
// by a line feed.
QByteArray StatsJson(const QList<StrengthGroupStats>& stats) {
    // Written by hand so that the keys keep the documented order.
    QByteArray out = "[";
    for (qsizetype i = 0; i < stats.size(); ++i) {
        const StrengthGroupStats& s = stats[i];
        out += i ? ",\n  {" : "\n  {";
        out += "\"material\": " + (s.allResults ? QByteArray("null") : jsonString(s.material));
        out += ", \"n\": " + QByteArray::number(s.n);
        out += ", \"undefined\": " + QByteArray::number(s.undefined);
        out += ", \"mean\": " + jsonNumber(s.mean);
        out += ", \"sd\": " + jsonNumber(s.sd);
        out += ", \"cv\": " + jsonNumber(s.cv);
        out += ", \"min\": " + jsonNumber(s.min);
        out += ", \"max\": " + jsonNumber(s.max);
        out += ", \"b95\": " + jsonNumber(s.b95);
        out += ", \"class\": " + (s.className ? jsonString(*s.className) : QByteArray("null"));
        out += "}";
    }
    out += stats.isEmpty() ? "]\n" : "\n]\n";
    return out;
}
