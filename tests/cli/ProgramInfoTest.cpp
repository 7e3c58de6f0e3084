// --help and --version of both programs: answered on standard output with exit status 0, without
// a window. The programs run with no display at all, where starting the window would fail.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Answer {
    // -1 stays when the program did not finish normally, so the status check fails.
    int exitCode = -1;
    QByteArray out;
};

Answer ask(const char* program, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these the programs have no display to open a window on.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QDir(qEnvironmentVariable("TALVO_BIN_DIR")).filePath(QString::fromLatin1(program)), arguments);
    // A hang or a crash gives the default Answer with empty output.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), p.readAllStandardOutput()};
}

TEST(ProgramInfo, HelpAndVersionOfBothProgramsWithoutAWindow) {
    // The version the build passes in; both programs must print it.
    const QByteArray version = QByteArrayLiteral(TALVO_VERSION);
    struct Case {
        const char* program;
        QStringList arguments;
        QByteArray expected; // a line of the answer
    };
    // Help must still be printed when -h follows --demo.
    const QList<Case> cases = {
        {"talvosb7", {QStringLiteral("--version")}, "talvosb7 " + version + "\n"},
        {"talvosb7", {QStringLiteral("-v")}, "talvosb7 " + version + "\n"},
        {"talvosb7", {QStringLiteral("--help")}, "  --demo"},
        {"talvosb7", {QStringLiteral("--demo"), QStringLiteral("-h")}, "  -v, --version"},
        {"talvosb7-cli", {QStringLiteral("--version")}, "talvosb7-cli " + version + "\n"},
        {"talvosb7-cli", {QStringLiteral("--help")}, "talvosb7-cli --help | --version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.arguments.join(QLatin1Char(' ')).toStdString());
        const Answer a = ask(c.program, c.arguments);
        EXPECT_EQ(a.exitCode, 0);
        EXPECT_TRUE(a.out.contains(c.expected)) << a.out.toStdString();
    }
    // The window program's help begins with the usage line.
    EXPECT_TRUE(ask("talvosb7", {QStringLiteral("--help")}).out.startsWith("Usage: "));
}

} // namespace
