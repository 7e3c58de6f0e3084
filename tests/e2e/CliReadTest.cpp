// talvosb7-cli read run as a process: against the simulated instrument, and against the real
// libusb 0.1 library of the system with no instrument on the bus.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/resource.h>

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kNotConnected = QStringLiteral(
    "The device is not connected to the USB bus or is switched off. Switch the device on, connect it to the "
    "USB bus and restart the program.");

struct CliRun {
    int exitCode = -1;
    QStringList out; // lines
    QString err;
};

class CliRead : public testing::Test {
protected:
    QString binDir() const { return qEnvironmentVariable("TALVO_BIN_DIR"); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Runs `read` with the simulated instrument and the given scenario text; an empty library
    // leaves TALVOSB7_USB_LIBRARY unset (the system's libusb 0.1).
    // `fileSizeLimit` > 0: every file the process writes is cut off at that size, as on a full disk.
    CliRun read(const QStringList& args, const QString& scenario, bool simulated = true,
                rlim_t fileSizeLimit = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TALVOSB7_USB_LIBRARY"));
        env.remove(QStringLiteral("TALVOSB7_SIM_SCENARIO"));
        if (simulated) {
            const QString scenarioFile = path(QStringLiteral("sim.scenario"));
            QFile f(scenarioFile);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(scenario.toUtf8());
            f.close();
            env.insert(QStringLiteral("TALVOSB7_USB_LIBRARY"),
                       binDir() + QStringLiteral("/libtalvosb7sim.so"));
            env.insert(QStringLiteral("TALVOSB7_SIM_SCENARIO"), scenarioFile);
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir_.path());
        if (fileSizeLimit > 0)
            p.setChildProcessModifier([fileSizeLimit] {
                std::signal(SIGXFSZ, SIG_IGN); // a write beyond the limit then fails with EFBIG
                rlimit limit{fileSizeLimit, fileSizeLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
            });
        p.start(binDir() + QStringLiteral("/talvosb7-cli"), QStringList{QStringLiteral("read")} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        CliRun run;
        run.exitCode = p.exitCode();
        run.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.err = QString::fromUtf8(p.readAllStandardError());
        return run;
    }

    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

TEST_F(CliRead, CreatesTheProjectThenMergesIntoIt) {
    const QString scenario =
        QStringLiteral("[device]\nidentity = Talvo-SB.7 No 42\n[archive]\ngenerate = 20\nseed = 5\n");
    const QString project = path(QStringLiteral("site.talvoprj"));

    CliRun first = read({project}, scenario);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringList({QStringLiteral("Talvo-SB.7 No 42"),
                                      QStringLiteral("Read 20, added 20, matched 0")}));
    EXPECT_TRUE(first.err.contains(QLatin1String("Data from the device read (20, added 20)")));
    const QByteArray saved = bytes(project);
    ASSERT_EQ(saved.size(), 16 + 20 * 56);
    EXPECT_EQ(saved.left(4), QByteArray("1.00"));
    EXPECT_EQ(saved.at(8), 20); // record count

    CliRun again = read({project, QStringLiteral("--wait"), QStringLiteral("5")}, scenario);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.last(), QStringLiteral("Read 20, added 0, matched 20"));
    EXPECT_EQ(bytes(project), saved);

    // More results on the instrument: only the new ones are added, after the old ones.
    CliRun more =
        read({project}, QStringLiteral("[archive]\ngenerate = 20\nseed = 5\n[record]\nnumber = 500\n"));
    ASSERT_EQ(more.exitCode, 0) << more.err.toStdString();
    EXPECT_EQ(more.out.last(), QStringLiteral("Read 21, added 1, matched 20"));
    EXPECT_EQ(bytes(project).left(16 + 20 * 56).mid(16), saved.mid(16));
    EXPECT_EQ(bytes(project).size(), 16 + 21 * 56);
}

// Every way a read can fail leaves the project file exactly as it was (or absent).
TEST_F(CliRead, AFailedOrRefusedReadLeavesTheFileAsItWas) {
    const QString project = path(QStringLiteral("kept.talvoprj"));
    ASSERT_EQ(read({project}, QStringLiteral("[archive]\ngenerate = 4\n")).exitCode, 0);
    const QByteArray before = bytes(project);

    struct Case {
        const char* name;
        const char* scenario;
        const char* message;
        const char* wait; // --wait
    };
    const Case cases[] = {
        {"time-out in the third record", "[archive]\ngenerate = 6\n[fault]\ntimeout = 3:5\n",
         "Exchange with the device failed: LibUsb: Time-out", "10"},
        {"protocol version 2", "[archive]\ngenerate = 6\nversion = 2\n", "Wrong version of the protocol",
         "10"},
        {"short third record", "[archive]\ngenerate = 6\n[fault]\nshort = 3:5:20\n",
         "Exchange with the device failed", "10"},
        // The exchange and its error path outlast the wait: still a failure, not "not found".
        {"slow failure", "[device]\nlatency_ms = 150\n[archive]\ngenerate = 6\n[fault]\ntimeout = 3:5\n",
         "Exchange with the device failed: LibUsb: Time-out", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList wait{QStringLiteral("--wait"), QString::fromLatin1(c.wait)};
        CliRun run = read(QStringList{project} + wait, QString::fromUtf8(c.scenario));
        EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(bytes(project), before);

        const QString fresh = path(QStringLiteral("fresh.talvoprj"));
        EXPECT_EQ(read(QStringList{fresh} + wait, QString::fromUtf8(c.scenario)).exitCode, 4);
        EXPECT_FALSE(QFileInfo::exists(fresh));
    }
}

// The workspace's disk fills in the middle of the merge: the read fails instead of reporting a
// summary that counts results which were never stored, and the project file stays as it was.
TEST_F(CliRead, AFullWorkspaceFailsTheRead) {
    const QString project = path(QStringLiteral("full.talvoprj"));
    ASSERT_EQ(read({project}, QStringLiteral("[archive]\ngenerate = 25\nseed = 3\n")).exitCode, 0);
    const QByteArray before = bytes(project);

    // Room for the 25 stored records and 47 more, plus part of the 48th.
    const rlim_t limit = (25 + 47) * 56 + 20;
    CliRun run = read({project}, QStringLiteral("[archive]\ngenerate = 100\nseed = 3\n"), true, limit);
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(
        run.err.contains(QLatin1String("the results cannot be stored in the workspace (File too large)")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("read 72, added 47, matched 25"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QLatin1String("Data from the device read"))) << run.err.toStdString();
    EXPECT_EQ(bytes(project), before);
}

TEST_F(CliRead, WaitsForTheInstrumentToAppear) {
    CliRun run = read({path(QStringLiteral("late.talvoprj")), QStringLiteral("--wait=10")},
                      QStringLiteral("[device]\nappear_after = 4\n[archive]\ngenerate = 2\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.last(), QStringLiteral("Read 2, added 2, matched 0"));
    EXPECT_EQ(run.err.count(kNotConnected), 1); // said once, not every search
}

// The instrument's identity reaches the terminal with its control characters shown, not acted on.
TEST_F(CliRead, IdentityControlCharactersAreEscaped) {
    CliRun run = read(
        {path(QStringLiteral("id.talvoprj"))},
        QStringLiteral("[device]\nidentity_hex = 41 0D 0A 1B 5B 32 4A 42 07\n[archive]\ngenerate = 1\n"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringList({QStringLiteral("A\\x0D\\x0A\\x1B[2JB\\x07"),
                                    QStringLiteral("Read 1, added 1, matched 0")}));
    EXPECT_FALSE(run.err.contains(QChar(0x1B)));
}

TEST_F(CliRead, FileProblemsAndUsage) {
    const QString damaged = path(QStringLiteral("damaged.talvoprj"));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1.00 too short");
    f.close();
    const QString scenario = QStringLiteral("[archive]\ngenerate = 2\n");

    EXPECT_EQ(read({damaged}, scenario).exitCode, 2);
    EXPECT_EQ(bytes(damaged), QByteArray("1.00 too short"));
    EXPECT_EQ(read({path(QStringLiteral("no/such/folder/p.talvoprj"))}, scenario).exitCode, 2);
    EXPECT_EQ(read({}, scenario).exitCode, 1);
    EXPECT_EQ(read({damaged, QStringLiteral("--wait"), QStringLiteral("soon")}, scenario).exitCode, 1);
}

// The system's own libusb 0.1 (or none at all): no instrument within the wait.
TEST_F(CliRead, RealLibraryWithoutInstrumentGivesUpAfterTheWait) {
    const QString project = path(QStringLiteral("real.talvoprj"));
    CliRun run = read({project, QStringLiteral("--wait"), QStringLiteral("2")}, QString(), false);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(kNotConnected)) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(project));
}

} // namespace
