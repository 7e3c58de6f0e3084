// Every file-changing system call of talvosb7-cli made to fail once, or to move only half of its
// bytes, on each path that writes files (the fault injector preloaded into the process). After
// each run: success with every file complete, or a reported failure with the older files
// byte-identical. Never exit 0 with less, never a temporary file left behind.
#include "project/ProjectTestData.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kOlder = "older file, to be kept unless replaced whole";

struct PathCase {
    const char* name;
    QStringList args;
    const char* scenario; // null: no instrument needed
    QStringList outputs;  // files the command replaces (each exists beforehand with kOlder)
    // Checks a successful output against the one of the run without faults.
    std::function<bool(const QString& file, const QByteArray& bytes, const QByteArray& reference)> complete;
};

bool sameBytes(const QString&, const QByteArray& bytes, const QByteArray& reference) {
    return bytes == reference;
}

// A PDF carries its time of making, also inside compressed page streams, so its size may differ
// from the reference by a few bytes. Complete when it ends as a PDF does and its cross-reference
// table starts where the trailer says (a lost chunk of the middle moves it), at about the
// reference's size (a lost buffer is thousands of bytes).
bool completePdf(const QString&, const QByteArray& bytes, const QByteArray& reference) {
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF") ||
        qAbs(bytes.size() - reference.size()) > 64)
        return false;
    const qsizetype at = bytes.lastIndexOf("startxref");
    if (at < 0)
        return false;
    bool ok = false;
    const qsizetype xref = bytes.mid(at + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    return ok && bytes.mid(xref, 4) == "xref";
}

// A report page shows the time of making to the minute, so a run in the next minute paints other
// pixels. Complete when the picture decodes whole, ends with its end chunk and has the reference's size.
bool completePng(const QString&, const QByteArray& bytes, const QByteArray& reference) {
    if (bytes == reference)
        return true;
    const QImage image = QImage::fromData(bytes, "PNG");
    return bytes.endsWith(QByteArray::fromHex("0000000049454e44ae426082")) && !image.isNull() &&
           image.size() == QImage::fromData(reference, "PNG").size();
}

struct RunResult {
    int exitCode = -1;
    QString err;
    long calls = 0;
};

class FileFaults : public testing::TestWithParam<int> {
protected:
    QString work() const { return root_.filePath(QStringLiteral("work")); }
    QString in(const QString& name) const { return work() + QLatin1Char('/') + name; }

    // A fresh folder: the project, the scenario, and the older outputs (the project itself
    // where the command writes into it).
    void prepare(const PathCase& c) {
        QDir(work()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(work()));
        if (c.scenario)
            writeFile(in(QStringLiteral("sim.scenario")), c.scenario);
        for (const QString& out : c.outputs)
            writeFile(in(out), kOlder);
        writeFile(in(QStringLiteral("p.talvoprj")), projectFileBytes("[Note]\r\n", makeRecords(90)));
    }
    QByteArray older(const QString& out) const {
        return out == QLatin1String("p.talvoprj") ? projectFileBytes("[Note]\r\n", makeRecords(90))
                                                  : QByteArray(kOlder);
    }

    RunResult run(const PathCase& c, long at, bool half) {
        const QString bin = qEnvironmentVariable("TALVO_BIN_DIR");
        const QString countFile = root_.filePath(QStringLiteral("count"));
        QFile::remove(countFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), work()); // the workspace is under the faults too
        env.insert(QStringLiteral("LD_PRELOAD"), bin + QStringLiteral("/libtalvo_faultinject.so"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        env.insert(QStringLiteral("TALVO_FAULT_DIR"), work());
        env.insert(QStringLiteral("TALVO_FAULT_AT"), QString::number(at));
        env.insert(QStringLiteral("TALVO_FAULT_MODE"),
                   half ? QStringLiteral("half") : QStringLiteral("fail"));
        env.insert(QStringLiteral("TALVO_FAULT_COUNT"), countFile);
        if (c.scenario) {
            env.insert(QStringLiteral("TALVOSB7_USB_LIBRARY"), bin + QStringLiteral("/libtalvosb7sim.so"));
            env.insert(QStringLiteral("TALVOSB7_SIM_SCENARIO"), in(QStringLiteral("sim.scenario")));
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(work());
        p.start(bin + QStringLiteral("/talvosb7-cli"), c.args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "crashed at call " << at;
        RunResult r;
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        r.calls = QString::fromLatin1(readFile(countFile)).trimmed().toLong();
        return r;
    }

    // Files left in the work folder beside the expected ones (temporary files, workspaces).
    QStringList strayFiles(const PathCase& c) const {
        QStringList expected = c.outputs;
        expected << QStringLiteral("p.talvoprj") << QStringLiteral("sim.scenario");
        QStringList stray;
        QDirIterator it(work(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = QDir(work()).relativeFilePath(it.next());
            if (!expected.contains(file))
                stray << file;
        }
        return stray;
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir root_;
};

const char* const kInstrument = "[archive]\ngenerate = 6\nseed = 7\n";

const PathCase kCases[] = {
    {"read into a project", {"read", "p.talvoprj", "--wait", "5"}, kInstrument, {"p.talvoprj"}, sameBytes},
    {"report as text", {"report", "p.talvoprj", "-o", "r.txt"}, nullptr, {"r.txt"}, sameBytes},
    {"report as PDF", {"report", "p.talvoprj", "-o", "r.pdf"}, nullptr, {"r.pdf"}, completePdf},
    {"report as pictures",
     {"report", "p.talvoprj", "-o", "r.png", "--rows", "1-60"},
     nullptr,
     {"r_1.png", "r_2.png"},
     completePng},
    {"screen picture", {"screen", "s.bmp", "--wait", "5"}, kInstrument, {"s.bmp"}, sameBytes},
    {"material file", {"materials", "read", "m.bin", "--wait", "5"}, kInstrument, {"m.bin"}, sameBytes},
};

TEST_P(FileFaults, EveryInjectedFaultEndsInSuccessOrAReportedFailureWithTheOlderFilesKept) {
    const PathCase& c = kCases[GetParam()];
    for (const bool half : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (half ? ", half writes" : ", failing calls"));
        prepare(c);
        const RunResult clean = run(c, 0, half);
        ASSERT_EQ(clean.exitCode, 0) << clean.err.toStdString();
        QList<QByteArray> reference;
        for (const QString& out : c.outputs) {
            reference << readFile(in(out));
            ASSERT_NE(reference.last(), older(out)) << out.toStdString() << " was not written";
        }
        ASSERT_GT(clean.calls, 0);
        int failures = 0;
        for (long at = 1; at <= clean.calls; ++at) {
            SCOPED_TRACE(testing::Message() << "fault at call " << at << " of " << clean.calls);
            prepare(c);
            const RunResult r = run(c, at, half);
            for (qsizetype i = 0; i < c.outputs.size(); ++i) {
                const QByteArray bytes = readFile(in(c.outputs[i]));
                if (r.exitCode == 0)
                    EXPECT_TRUE(c.complete(c.outputs[i], bytes, reference[i]))
                        << c.outputs[i].toStdString() << " incomplete after a successful run";
                else
                    EXPECT_EQ(bytes, older(c.outputs[i])) << c.outputs[i].toStdString() << " lost";
            }
            if (r.exitCode != 0) {
                ++failures;
                EXPECT_TRUE(r.err.contains(QLatin1String("talvosb7-cli"))) << "failure not reported";
            }
            EXPECT_EQ(strayFiles(c), QStringList()) << r.err.toStdString();
        }
        std::cout << "[ faults   ] " << c.name << (half ? ", half writes: " : ", failing calls: ")
                  << clean.calls << " injected, " << failures << " reported failures, "
                  << clean.calls - failures << " completed runs" << std::endl;
    }
}

std::string caseName(const testing::TestParamInfo<int>& info) {
    std::string name = kCases[info.param].name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Paths, FileFaults, testing::Range(0, int(std::size(kCases))), caseName);

// Another user plants the command's output in a shared sticky folder as a link to a file of the
// user's: the command refuses it and the file it points at stays as it was.
class SharedFolderLinks : public FileFaults {};

TEST_P(SharedFolderLinks, AnotherUsersLinkIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    const PathCase& c = kCases[GetParam()];
    prepare(c);
    QStringList victims;
    for (const QString& out : c.outputs) {
        const QString victim = root_.filePath(QStringLiteral("victim-") + out);
        QFile::remove(victim);
        ASSERT_TRUE(QFile::rename(in(out), victim));
        ASSERT_TRUE(QFile::link(victim, in(out)));
        ASSERT_EQ(::lchown(QFile::encodeName(in(out)).constData(), 65534, 65534), 0);
        victims << victim;
    }
    ASSERT_EQ(::chmod(QFile::encodeName(work()).constData(), 01777), 0);
    const RunResult r = run(c, 0, false);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QLatin1String("symbolic link"))) << r.err.toStdString();
    for (qsizetype i = 0; i < c.outputs.size(); ++i) {
        EXPECT_EQ(readFile(victims[i]), older(c.outputs[i])) << c.outputs[i].toStdString();
        EXPECT_TRUE(QFileInfo(in(c.outputs[i])).isSymLink());
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SharedFolderLinks, testing::Range(0, int(std::size(kCases))), caseName);

} // namespace
