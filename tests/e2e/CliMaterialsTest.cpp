// talvosb7-cli materials run as a process against the simulated instrument.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Outcome of one CLI run; both streams are decoded as UTF-8, and exitCode is whatever QProcess
// reports, even if the wait timed out.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test gets its own QTemporaryDir, which holds the scenario file and every data file the CLI
// reads or writes, and is removed with the fixture.
class CliMaterials : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Writes the scenario to sim.scenario, overwriting the previous one, so every call starts the
    // simulator from exactly the given text. It then loads the simulated USB library through
    // TALVOSB7_USB_LIBRARY and runs "talvosb7-cli materials" with args. TALVO_BIN_DIR must name
    // the build's binary folder; if it is unset, both paths start at "/".
    CliResult cli(const QStringList& args, const QString& scenario) {
        const QString scenarioFile = path(QStringLiteral("sim.scenario"));
        QFile f(scenarioFile);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(scenario.toUtf8());
        f.close();
        const QString bin = qEnvironmentVariable("TALVO_BIN_DIR");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVOSB7_USB_LIBRARY"), bin + QStringLiteral("/libtalvosb7sim.so"));
        env.insert(QStringLiteral("TALVOSB7_SIM_SCENARIO"), scenarioFile);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(bin + QStringLiteral("/talvosb7-cli"), QStringList{QStringLiteral("materials")} + args);
        // A run that outlasts 60 s fails the test here, but its partial output is still collected
        // and returned.
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // An unreadable or absent file gives an empty array, so the size checks below fail instead of
    // the test crashing.
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// Only material1 and material3 are given, both with Cyrillic names, so the file's encoding and the
// unlisted slots are both exercised.
const QString kTable = QStringLiteral("[materials]\nmaterial1 = Бетон М300; 1.5; 0.9876543; -0.0001\n"
                                      "material3 = Кирпич; 0; 1; 0\n");

TEST_F(CliMaterials, ReadShowAndWrite) {
    const QString file = path(QStringLiteral("m.bin"));
    const CliResult read = cli({QStringLiteral("read"), file}, kTable);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    const QByteArray saved = bytes(file);
    // 348 bytes is the whole saved file; FailuresWriteNothing cuts a copy to 347 to get a short
    // one.
    ASSERT_EQ(saved.size(), 348);
    EXPECT_TRUE(saved.startsWith(QByteArray("\xD4\xE0\xE9\xEB", 4))); // "Файл" in Windows-1251

    const CliResult fromFile = cli({QStringLiteral("show"), file}, kTable);
    const CliResult fromDevice = cli({QStringLiteral("show")}, kTable);
    ASSERT_EQ(fromFile.exitCode, 0);
    ASSERT_EQ(fromDevice.exitCode, 0) << fromDevice.err.toStdString();
    // Reading the file and reading the instrument must print the same table, byte for byte.
    EXPECT_EQ(fromFile.out, fromDevice.out);
    const QStringList lines = fromFile.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Eight lines come back although two materials were given; material3 is the third line.
    // Numbers print with four significant digits in exponent form, so 0.9876543 becomes 9.877e-01.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral("Бетон М300\t1.500e+00\t9.877e-01\t-1.000e-04"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Кирпич\t")));

    const CliResult write = cli({QStringLiteral("write"), file}, kTable);
    EXPECT_EQ(write.exitCode, 0) << write.err.toStdString();
}

// A file whose checksums do not match its content is not sent unless --force says so; `show`
// warns about it. The damaged byte is in each part in turn.
TEST_F(CliMaterials, DamagedFileIsRefusedWithoutForce) {
    const QString good = path(QStringLiteral("good.bin"));
    ASSERT_EQ(cli({QStringLiteral("read"), good}, kTable).exitCode, 0);
    const QByteArray bytesGood = bytes(good);
    // Offsets 81 and 248 fall in the names part and the coefficients part that the error messages
    // name; flipping bit 0x04 of one byte breaks only that part's checksum.
    const struct {
        int offset;
        const char* part;
    } cases[] = {{76 + 5, "material names"}, {76 + 172, "coefficients"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        QByteArray damaged = bytesGood;
        damaged[c.offset] = char(damaged[c.offset] ^ 0x04);
        const QString file = path(QStringLiteral("damaged.bin"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
        f.close();

        const CliResult refused = cli({QStringLiteral("write"), file}, kTable);
        // A refused file gives exit status 2, the same status as the file errors in
        // FailuresWriteNothing.
        EXPECT_EQ(refused.exitCode, 2) << refused.err.toStdString();
        EXPECT_TRUE(
            refused.err.contains(QStringLiteral("This file contains invalid data: the checksum of the ") +
                                 QLatin1String(c.part) + QStringLiteral(" does not match")))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QLatin1String("--force"))) << refused.err.toStdString();
        // The checksum check runs before any instrument search, so no USB message can appear.
        EXPECT_FALSE(refused.err.contains(QLatin1String("USB"))); // the instrument was not even looked for

        const CliResult shown = cli({QStringLiteral("show"), file}, kTable);
        EXPECT_EQ(shown.exitCode, 0);
        EXPECT_TRUE(shown.err.contains(QLatin1String("warning: This file contains invalid data")));
        EXPECT_EQ(shown.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 8);

        // --force sends the damaged file regardless and succeeds against the simulator.
        const CliResult forced = cli({QStringLiteral("write"), file, QStringLiteral("--force")}, kTable);
        EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    }
    // An undamaged file needs no --force, and --force belongs to write alone.
    EXPECT_EQ(cli({QStringLiteral("write"), good}, kTable).exitCode, 0);
    // --force is accepted only by write, so show rejects it as a usage error with status 1.
    EXPECT_EQ(cli({QStringLiteral("show"), good, QStringLiteral("--force")}, kTable).exitCode, 1);
}

// Failures write nothing and give the exit status of `read`.
TEST_F(CliMaterials, FailuresWriteNothing) {
    const QString good = path(QStringLiteral("good.bin"));
    ASSERT_EQ(cli({QStringLiteral("read"), good}, kTable).exitCode, 0);
    // short.bin is the good file less its last byte, which write must reject as a file error.
    QFile::copy(good, path(QStringLiteral("short.bin")));
    QFile::resize(path(QStringLiteral("short.bin")), 347);
    struct Case {
        const char* name;
        QStringList args;
        QString scenario;
        int exitCode;
        const char* errContains;
        const char* errLacks;
    };
    const QString out = path(QStringLiteral("out.bin"));
    // Across these cases the statuses are 1 for usage, 2 for a bad or missing file, 3 for no
    // instrument and 4 for a failed exchange.
    const Case cases[] = {
        {"refused write",
         {QStringLiteral("write"), good},
         QStringLiteral("[device]\nwrite_ack = 0x00\n"),
         4,
         "Exchange with the device failed",
         "Error writing the names of materials"},
        {"reply of another length",
         {QStringLiteral("read"), out},
         QStringLiteral("[materials]\nlength = 200\n"),
         4,
         "Error reading the names of materials",
         nullptr},
        {"no instrument",
         {QStringLiteral("read"), out, QStringLiteral("--wait"), QStringLiteral("0.3")},
         QStringLiteral("[device]\npresent = no\n"),
         3,
         "USB",
         nullptr},
        {"no instrument to show",
         {QStringLiteral("show"), QStringLiteral("--wait=0.3")},
         QStringLiteral("[device]\npresent = no\n"),
         3,
         "USB",
         nullptr},
        {"short file",
         {QStringLiteral("write"), path(QStringLiteral("short.bin"))},
         kTable,
         2,
         "Error reading file",
         nullptr},
        {"missing file",
         {QStringLiteral("show"), path(QStringLiteral("none.bin"))},
         kTable,
         2,
         "cannot open",
         nullptr},
        {"no action", {}, kTable, 1, "no action", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = cli(c.args, c.scenario);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.errContains))) << run.err.toStdString();
        // errLacks is optional; for the refused write it checks that the failure is reported once,
        // as an exchange error, and not again as a failed names step.
        if (c.errLacks) {
            EXPECT_FALSE(run.err.contains(QLatin1String(c.errLacks))) << run.err.toStdString();
        }
        // Failures print nothing on standard output, only on standard error.
        EXPECT_TRUE(run.out.isEmpty());
        // No case may create out.bin, including the reads that fail partway through.
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

} // namespace
