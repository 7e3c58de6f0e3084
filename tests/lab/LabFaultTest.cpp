// A disk that fails while `lab add` writes the SQLite archive: every file-changing system call
// of the run fails once (and, separately, writes only half its bytes). Each run either adds the
// whole project or reports the failure with the archive as it was, and the archive stays usable.
#include "LabFixture.h"

#include <QDir>

namespace {

class LabFault : public testing::Test, public LabFixture {};

TEST_F(LabFault, EveryFailedWriteLeavesTheArchiveWholeOrUnchanged) {
    const QString bin = qEnvironmentVariable("TALVO_BIN_DIR");
    const QString dbDir = dir_.filePath(QStringLiteral("db"));
    ASSERT_TRUE(QDir().mkpath(dbDir));
    const QString url = QStringLiteral("sqlite:") + dbDir + QStringLiteral("/lab.sqlite");
    QList<ResultRecord> first, second;
    for (int i = 0; i < 300; ++i)
        (i < 200 ? first : second) << labRecord(uint16_t(i + 1), 1 + i / 60, i % 60, i % 2 ? "A" : "B",
                                                20.0f + float(i % 9));
    second << first.mid(0, 50); // some already stored
    const QString a = writeProject(QStringLiteral("a"), first, {{3, QStringLiteral("kept")}});
    const QString b = writeProject(QStringLiteral("b"), second,
                                   {{3, QStringLiteral("other")}, {250, QStringLiteral("new")}});
    ASSERT_EQ(lab(QStringLiteral("add"), {a}, url).exitCode, 0);
    const QByteArray before = lab(QStringLiteral("export"), {QStringLiteral("--comments")}, url).out;
    const QByteArray beforeProjects = lab(QStringLiteral("projects"), {}, url).out;

    const auto faultEnv = [&](const QString& at, const QString& mode) {
        // A sanitizer's runtime must come first among the libraries; the injector comes first here.
        return QStringList{QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS") +
                               QStringLiteral(":verify_asan_link_order=0"),
                           QStringLiteral("LC_ALL=C.UTF-8"),
                           QStringLiteral("LD_PRELOAD=") + bin + QStringLiteral("/libtalvo_faultinject.so"),
                           QStringLiteral("TALVO_FAULT_DIR=") + dbDir,
                           QStringLiteral("TALVO_FAULT_AT=") + at,
                           QStringLiteral("TALVO_FAULT_MODE=") + mode,
                           QStringLiteral("TALVO_FAULT_COUNT=") + dir_.filePath(QStringLiteral("count"))};
    };
    const QString backup = dir_.filePath(QStringLiteral("before.sqlite"));
    ASSERT_TRUE(QFile::copy(dbDir + QStringLiteral("/lab.sqlite"), backup));
    const QStringList add = {QStringLiteral("lab"), QStringLiteral("add"), b, QStringLiteral("--db"), url};
    ASSERT_EQ(runCli(add, faultEnv(QStringLiteral("0"), QStringLiteral("fail"))).exitCode, 0);
    QFile countFile(dir_.filePath(QStringLiteral("count")));
    ASSERT_TRUE(countFile.open(QIODevice::ReadOnly));
    const int calls = countFile.readAll().trimmed().toInt();
    ASSERT_GT(calls, 3);
    const QByteArray after = lab(QStringLiteral("export"), {QStringLiteral("--comments")}, url).out;
    ASSERT_NE(after, before);

    int failures = 0;
    for (const QString& mode : {QStringLiteral("fail"), QStringLiteral("half")}) {
        for (int at = 1; at <= calls; ++at) {
            SCOPED_TRACE(QStringLiteral("%1 at call %2 of %3").arg(mode).arg(at).arg(calls).toStdString());
            // Back to the archive with the first project only (journals of the last run removed).
            for (const QString& name : QDir(dbDir).entryList(QDir::Files))
                QFile::remove(dbDir + QLatin1Char('/') + name);
            ASSERT_TRUE(QFile::copy(backup, dbDir + QStringLiteral("/lab.sqlite")));
            const CliRun r = runCli(add, faultEnv(QString::number(at), mode));
            const QByteArray rows = lab(QStringLiteral("export"), {QStringLiteral("--comments")}, url).out;
            if (r.exitCode == 0) {
                EXPECT_EQ(rows, after);
            } else {
                ++failures;
                EXPECT_EQ(r.exitCode, 6) << r.err.toStdString();
                EXPECT_TRUE(r.err.contains(QLatin1String("lab archive"))) << r.err.toStdString();
                EXPECT_EQ(rows, before) << r.err.toStdString();
                EXPECT_EQ(lab(QStringLiteral("projects"), {}, url).out, beforeProjects);
                // Usable again at once: the same project adds fully.
                ASSERT_EQ(runCli(add).exitCode, 0);
                EXPECT_EQ(lab(QStringLiteral("export"), {QStringLiteral("--comments")}, url).out, after);
            }
        }
    }
    EXPECT_GT(failures, 0); // the injector reached the database's writes
}

} // namespace
