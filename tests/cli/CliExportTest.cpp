// Runs the real talvosb7-cli against project files built here.
#include "cli/CliRunner.h"
#include "model/ResultRecord.h"
#include "table/GridRows.h"
#include "table/GridSort.h"
#include "table/GridText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

// Gives googletest a readable form for QString values in failure messages of EXPECT_EQ and similar
// checks: the text in double quotes, converted with toStdString.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {
// Every record gets the same date and time, 2024.03.15 14:30:05, which the expected export lines
// repeat. RecordUpdateCrc runs last, after all fields are set, so the record passes its check; a
// field changed afterwards makes it damaged unless the CRC is updated again.
ResultRecord record(uint16_t number, const char* name, uint8_t conditions, float force, float slip) {
    ResultRecord r{};
    r.number = number;
    r.day = 15, r.month = 3, r.year = 24, r.hour = 14, r.minute = 30, r.second = 5;
    WriteShortText(r.materialName, QString::fromUtf8(name), 20);
    r.conditions = conditions;
    r.a0 = 0.0f, r.a1 = 1.0f, r.a2 = 0.0f;
    r.force = force;
    r.slip = slip;
    RecordUpdateCrc(r);
    return r;
}

// A file that cannot be opened reads as an empty array, so comparing two reads only shows that the
// bytes stayed the same.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own temporary directory for the project files it writes, removed together
// with the fixture.
class CliExport : public testing::Test {
protected:
    // A failed open is only an EXPECT, so the test goes on and still gets the path; the command
    // run on it then reports the bad file.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // The default environment pins LC_ALL to C.UTF-8 so the decimal point and the text encoding do
    // not follow the machine's locale; a test that passes its own list replaces this default
    // entirely.
    CliRun run(const QStringList& args, const QStringList& env = {QStringLiteral("LC_ALL=C.UTF-8")}) {
        return runCli(args, env);
    }

    QTemporaryDir dir_;
};
} // namespace

TEST_F(CliExport, TsvIsTheClipboardTextOfTheShownRows) {
    // The CRC is computed with force 1.0, then the force becomes 2.0 without an update, so this
    // record fails its check: export leaves it out and names it on standard error.
    ResultRecord damaged = record(3, "x", 0, 1.0f, 0.0f);
    damaged.force = 2.0f;
    const QString path =
        write(QStringLiteral("site.talvoprj"),
              projectBytes("[Note]\r\nComment=abc\r\n", {record(1, "", 0x01, 20.0f, 0.0f), damaged,
                                                         record(2, "Бетон", 0x0E | (2 << 4), 10.0f, 2.5f)}));
    const CliRun r = run({QStringLiteral("export"), path});
    EXPECT_EQ(r.exitCode, 0);
    // Only records 1 and 2 appear, each line ends in CR LF, and the empty material name leaves an
    // empty field between two TABs.
    EXPECT_EQ(
        r.out,
        QByteArray(
            "1\t2024.03.15\t14:30:05\t\t20.000\t18.000\tB 12.5\t-\t24x48\t\xD0\x9D\xD0\xA2\t<=50\t<=50\r\n"
            "2\t2024.03.15\t14:30:05\t\xD0\x91\xD0\xB5\xD1\x82\xD0\xBE\xD0\xBD\t10.000\t23.195\tB 15\t"
            "2.5\t16x35\t\xD0\xA2\xD0\x9E\t>50\t>50\r\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 damaged"))) << r.err.toStdString();
}

TEST_F(CliExport, CsvWithRussianTitlesAndTheLocalesDecimalComma) {
    // The name a,"b" contains a comma and quotes, so in CSV it is quoted with its inner quotes
    // doubled: "a,""b""".
    const QString path =
        write(QStringLiteral("p.talvoprj"), projectBytes({}, {record(7, "a,\"b\"", 0x01, 20.0f, 1.26f)}));
    // LC_NUMERIC picks the decimal comma even though LANG is English, so numbers such as 20,000
    // must be quoted in CSV; --lang=ru gives the Russian titles and the day-first date.
    const CliRun r = run({QStringLiteral("export"), path, QStringLiteral("--format"), QStringLiteral("csv"),
                          QStringLiteral("--lang=ru"), QStringLiteral("--header")},
                         {QStringLiteral("LC_NUMERIC=de_DE.UTF-8"), QStringLiteral("LANG=en_US.UTF-8")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QString::fromUtf8(
                  "№,Дата,Время,Материал,\"F, кН\",\"R, МПа\",Bф,\"Проск., мм\",Анкер,Твердение,"
                  "Класс прочности,Заполнитель\r\n"
                  "7,15.03.2024,14:30:05,\"a,\"\"b\"\"\",\"20,000\",\"18,984\",B 12.5,\"1,3\",24x48,НТ,"
                  "<=50,<=50\r\n"));

    // An empty project: nothing but the titles.
    const QString empty = write(QStringLiteral("empty.talvoprj"), projectBytes({}, {}));
    // Without --header an empty project writes nothing at all; with it, one TSV title line in the
    // default language.
    EXPECT_EQ(run({QStringLiteral("export"), empty}).out, QByteArray());
    const CliRun titles = run({QStringLiteral("export"), QStringLiteral("--header"), empty});
    EXPECT_EQ(titles.exitCode, 0);
    EXPECT_EQ(titles.out,
              QByteArray("\xE2\x84\x96\tDate\tTime\tMaterial\tF, kN\tR, MPa\tBf\tSlip, mm\tAnchor\t"
                         "Hardening\tHardness class\tCrushed stone\r\n"));
}

// Usage errors: no arguments, an unknown command, export without a file, an unknown format, --lang
// without a value, an unknown option and two files. Each must exit with code 1, write nothing to
// standard output and explain on standard error.
TEST_F(CliExport, ExitCodesForUsageAndBadFiles) {
    const QString good =
        write(QStringLiteral("g.talvoprj"), projectBytes({}, {record(1, "", 0, 1.0f, 0.0f)}));
    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("frobnicate")}, QStringList{QStringLiteral("export")},
          QStringList{QStringLiteral("export"), good, QStringLiteral("--format"), QStringLiteral("xml")},
          QStringList{QStringLiteral("export"), good, QStringLiteral("--lang")},
          QStringList{QStringLiteral("export"), good, QStringLiteral("--bogus")},
          QStringList{QStringLiteral("export"), good, good}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }

    struct BadFile {
        QString path;
        const char* problem;
    };
    // Unreadable projects exit with code 2 and the message names both the path and the problem: a
    // missing file, a 15-byte file, and a file built with a third projectBytes argument of 10
    // around a single record.
    const BadFile bad[] = {
        {dir_.filePath(QStringLiteral("missing.talvoprj")), "no such file"},
        {write(QStringLiteral("short.talvoprj"), QByteArray("1.00", 4) + QByteArray(11, '\0')), "damaged"},
        {write(QStringLiteral("claims.talvoprj"), projectBytes({}, {record(1, "", 0, 1.0f, 0.0f)}, 10)),
         "damaged"},
    };
    for (const BadFile& b : bad) {
        const CliRun r = run({QStringLiteral("export"), b.path});
        EXPECT_EQ(r.exitCode, 2) << b.path.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(b.path) && r.err.contains(QLatin1String(b.problem)))
            << r.err.toStdString();
    }

    const CliRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("export PROJECT"));

    // Output that cannot be written (a full disk) fails, whether it is written in one piece or
    // in several.
    QList<ResultRecord> many;
    // Twenty thousand results make the large output that is written in several pieces.
    for (int i = 1; i <= 20000; ++i)
        many << record(uint16_t(i), "M300", 0, 10.0f, 0.0f);
    const QString large = write(QStringLiteral("large.talvoprj"), projectBytes({}, many));
    for (const QString& project : {good, large}) {
        // The binary is started directly so that its standard output can be /dev/full, where every
        // write fails; both projects must end with exit code 5 and the message.
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QDir(qEnvironmentVariable("TALVO_BIN_DIR")).filePath(QStringLiteral("talvosb7-cli")),
                {QStringLiteral("export"), project});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 5) << project.toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("cannot write to standard output"));
    }
}

// --sort gives the rows in exactly the order of the window's sort (the exchange sort, ties
// included) for every column, both orders and the date-time-number order; the file stays as it was.
TEST_F(CliExport, SortIsTheWindowsOrder) {
    QList<ResultRecord> records;
    // Repeated forces (1.25 three times, 0.5 twice), names and slips create ties, whose order the
    // exchange sort decides; numbers run 8 down to 1 against the file order.
    const float forces[] = {10.0f, 0.5f, 1.25f, 1.25f, 20.0f, 0.5f, 7.0f, 1.25f};
    const float slips[] = {0.0f, 0.5f, 0.0f, 1.3f, 0.5f, 2.0f, 0.0f, 0.5f};
    const char* names[] = {"b", "a", "", "Бетон", "a", "B", "b", "a"};
    for (int i = 0; i < 8; ++i) {
        ResultRecord r = record(uint16_t(8 - i), names[i], uint8_t(i % 16), forces[i], slips[i]);
        // Day cycling 1..3 and hour 0/1 make the date-time-number order differ from the file
        // order; the CRC must be updated after this change.
        r.day = uint8_t(1 + i % 3), r.hour = uint8_t(i % 2);
        RecordUpdateCrc(r);
        records << r;
    }
    const QString path = write(QStringLiteral("s.talvoprj"), projectBytes({}, records));
    const QByteArray before = readFile(path);

    GridFormat format;
    // Language index 0 builds the reference grid with the same texts the command line is asked for
    // with --lang=ru.
    format.languageIndex = 0;
    for (int column = 0; column <= kGridColumnCount; ++column) {
        for (const bool descending : {false, true}) {
            ResultGrid grid;
            for (const ResultRecord& r : records)
                AddIntactRecord(grid, r, format);
            // The extra pass with column equal to kGridColumnCount checks the "none" order, which
            // the window gets from SortColumnFromPress(-1).
            const int sortColumn = column < kGridColumnCount ? column : SortColumnFromPress(-1);
            SortGridRowsByText(
                grid, {sortColumn, descending ? SortDescending : SortAscending, TableSortRange(8), 8},
                {QStringLiteral("."), 0});
            const QString value =
                (column < kGridColumnCount ? QString::number(column) : QStringLiteral("none")) +
                (descending ? QStringLiteral(":desc") : QString());
            const CliRun r = run({QStringLiteral("export"), path, QStringLiteral("--lang=ru"),
                                  QStringLiteral("--sort"), value});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            // Grid rows 1 to 8 are compared, the results without the title row.
            EXPECT_EQ(QString::fromUtf8(r.out), GridRowsText(grid, 1, 8, kGridColumnCount))
                << value.toStdString();
        }
    }
    EXPECT_EQ(readFile(path), before);

    // Rejected --sort values: a column out of range, a negative one, text, an unknown suffix, an
    // empty value, a leading zero and two suffixes.
    for (const char* bad : {"12", "-1", "x", "4:up", "", "04", "none:desc:asc"}) {
        const CliRun r =
            run({QStringLiteral("export"), path, QStringLiteral("--sort"), QString::fromLatin1(bad)});
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// --comments: the 13th field follows its result through a sort; line breaks stay inside a quoted
// CSV field and are " / " in TSV, where a TAB of the comment or the name becomes a space.
TEST_F(CliExport, CommentsAsThe13thField) {
    // Each comment key is N followed by the record's date, time and a six-digit number, so
    // ...000002 belongs to record 2 and ...000009 matches no record. The \x01 inside the value is
    // the comment's line break.
    const QByteArray comments = "[Note]\r\nComment=project\r\n[CommentOS]\r\n"
                                "N240315143005000002=first\x01second\tline\r\n"
                                "N240315143005000009=nobody's\r\n";
    const QString path =
        write(QStringLiteral("c.talvoprj"),
              projectBytes(comments, {record(1, "a\tb", 0, 20.0f, 0.0f), record(2, "", 0, 10.0f, 0.0f)}));
    // Column 4 is the force, so record 2 with 10 kN comes before record 1.
    const CliRun tsv = run({QStringLiteral("export"), path, QStringLiteral("--comments"),
                            QStringLiteral("--sort=4"), QStringLiteral("--header")});
    EXPECT_EQ(tsv.exitCode, 0) << tsv.err.toStdString();
    const QStringList lines = QString::fromUtf8(tsv.out).split(QStringLiteral("\r\n"));
    // A title line, two results and the empty text after the final CR LF.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tComment")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("2\t"))); // 10 kN before 20 kN
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tfirst / second line"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t"))); // no comment: an empty 13th field
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\ta b\t")));
    // Twelve TABs mean thirteen fields in every line, the titles included.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].count(QLatin1Char('\t')), 12) << i;

    const CliRun csv =
        run({QStringLiteral("export"), path, QStringLiteral("--comments"), QStringLiteral("--format=csv")});
    EXPECT_EQ(csv.exitCode, 0);
    // Without --sort the file order is kept; record 1 has no comment, so its line ends in an empty
    // field before CR LF.
    EXPECT_TRUE(csv.out.startsWith("1,")) << csv.out.toStdString();
    EXPECT_TRUE(csv.out.contains(",<=50,\r\n2,")) << csv.out.toStdString();
    EXPECT_TRUE(csv.out.endsWith(",\"first\r\nsecond\tline\"\r\n")) << csv.out.toStdString();
}
