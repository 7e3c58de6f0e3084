// The device screen window and talvosb7-cli screen against the simulated instrument: the real
// exchange thread, the screen command and the picture file at both sizes.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "app/MaterialsWindow.h"
#include "app/NotingForm.h"
#include "app/ScreenshotWindow.h"
#include "device/USBThread.h"
#include "project/ProjectFile.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// googletest prints a value in a failure message through a PrintTo overload visible for its type;
// with this one a QString shows as its text in quotes.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Byte 0 = 0x01 (display pixel (0, 0)) and byte 5 = 0x10 (display pixel (5, 4)).
const char* const kCornerScenario = "[screen]\nhex = 0100000000100000\nlength = 1024\n";

// Each test builds a NotingForm in a temporary program folder against the simulator; dir is
// declared before sim because sim's constructor uses it, and TearDown destroys the form before the
// folder and environment go.
class ScreenWindowE2E : public testing::Test {
protected:
    void TearDown() override { form.reset(); }
    // The scenario is written before FormCreate so that the simulator reads it from the start; an
    // ASSERT failing here only leaves this helper, which is why each test checks HasFatalFailure
    // right after calling it.
    void start(const QString& scenario) {
        sim.writeScenario(scenario);
        form = std::make_unique<NotingForm>(prompter);
        form->setProgramDir(dir.path());
        form->setProcessExit([](int) {});
        form->setDeviceTimings(kFastDeviceTimings);
        form->FormCreate();
        form->show();
        ASSERT_TRUE(waitFor([this] { return form->deviceState() == DeviceStates::Idle; }));
    }
    // Screen windows are counted among the form's children, which shows whether a second trigger
    // made a new window or reused the open one.
    QList<TfrmScreenshot*> windows() const { return form->findChildren<TfrmScreenshot*>(); }

    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    ScriptedPrompter prompter;
    std::unique_ptr<NotingForm> form;
};

TEST_F(ScreenWindowE2E, ReadsTheDisplayAtBothSizesInOneWindow) {
    start(QString::fromUtf8(kCornerScenario));
    ASSERT_FALSE(HasFatalFailure());
    form->ActionScreenshot->trigger();
    ASSERT_EQ(windows().size(), 1);
    TfrmScreenshot* window = windows().first();
    ASSERT_TRUE(window->hasPicture());
    const QImage normal(dir.file(QStringLiteral("Screenshot.bmp")));
    // The display is 128 by 64 inside a two-pixel frame, giving 132 by 68: the outer ring is ink,
    // the next is background, and display pixel (x, y) lands at picture (x + 2, y + 2).
    ASSERT_EQ(normal.size(), QSize(132, 68));
    const QRgb ink = qRgb(255, 255, 0), background = qRgb(0, 0, 0);
    EXPECT_EQ(normal.pixel(0, 0), ink);
    EXPECT_EQ(normal.pixel(1, 1), background);
    // Byte n holds the column x = n, one bit per row, so bit 0 of byte 0 lights display (0, 0),
    // seen here at (2, 2).
    EXPECT_EQ(normal.pixel(2, 2), ink); // byte 0 = 0x01
    // Bit 4 of byte 5 is display (5, 4), shifted by the frame to (7, 6).
    EXPECT_EQ(normal.pixel(7, 6), ink); // byte 5 = 0x10
    EXPECT_EQ(normal.pixel(3, 2), background);

    // The menu again: the same window, no second one.
    form->ActionScreenshot->trigger();
    EXPECT_EQ(windows().size(), 1);

    // Clicking the box reads again and rewrites the file with every pixel as a 2 by 2 block, the
    // frame included: display (0, 0) becomes (4..5, 4..5), and (6, 4) is display (1, 0), whose bit
    // is clear.
    window->CheckBoxDouble->click();
    const QImage twice(dir.file(QStringLiteral("Screenshot.bmp")));
    ASSERT_EQ(twice.size(), QSize(264, 136));
    for (const QPoint p : {QPoint(4, 4), QPoint(4, 5), QPoint(5, 4), QPoint(5, 5)})
        EXPECT_EQ(twice.pixel(p), ink);
    EXPECT_EQ(twice.pixel(6, 4), background);
    EXPECT_EQ(window->size(), QSize(318, 350));

    window->BtnClose->click();
    // Delivers the pending deferred-delete events, so the closed window is destroyed before its
    // parent's children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_TRUE(form->ActionGaugeRead->isEnabled());
    EXPECT_FALSE(form->deviceRequestRunning());
}

TEST_F(ScreenWindowE2E, FailedExchangeEndsTheWait) {
    // A negative announced length makes the exchange fail; the window must still open, stop
    // waiting and write no file.
    start(QStringLiteral("[screen]\nlength = -1\n"));
    ASSERT_FALSE(HasFatalFailure());
    form->ActionScreenshot->trigger();
    ASSERT_EQ(windows().size(), 1);
    TfrmScreenshot* window = windows().first();
    EXPECT_FALSE(window->hasPicture());
    EXPECT_FALSE(window->reading());
    EXPECT_TRUE(window->BtnClose->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Screenshot.bmp"))));
    EXPECT_TRUE(form->ActionGaugeRead->isEnabled());
}

// A read asked for while another exchange runs (here the materials window's) is refused; the
// status line says so rather than keeping "Reading the image ..." as if it were under way.
TEST_F(ScreenWindowE2E, RefusedReadSaysWhy) {
    start(QString::fromUtf8(kCornerScenario));
    ASSERT_FALSE(HasFatalFailure());
    form->ActionMaterialParamEdit->trigger();
    ASSERT_NE(frmMaterialsParam, nullptr);
    // Cleared so that the indexOf below finds only the messages of this test's exchanges.
    form->messages.clear();
    // The screen command as soon as the materials read waits (the wait runs the event loop).
    QTimer during;
    during.setInterval(1);
    // The timer fires inside the event loop that the materials read runs while it waits; once a
    // request is running it stops itself and asks for the screen exactly once, so that request
    // overlaps the other.
    QObject::connect(&during, &QTimer::timeout, form.get(), [&] {
        if (!form->deviceRequestRunning())
            return;
        during.stop();
        form->ActionScreenshot->trigger();
    });
    during.start();
    frmMaterialsParam->btnFromDevice->click();
    // Stops the timer in case it never fired, so it cannot ask for the screen later.
    during.stop();
    ASSERT_TRUE(waitFor([this] { return form->deviceState() == DeviceStates::Idle; }));
    ASSERT_EQ(windows().size(), 1);
    TfrmScreenshot* window = windows().first();
    EXPECT_FALSE(window->hasPicture());
    EXPECT_TRUE(window->BtnGetPicture->isEnabled());
    const qsizetype reading =
        form->messages.indexOf(QStringLiteral("Reading the image of the display screen"));
    ASSERT_GE(reading, 0) << form->messages.join(QLatin1Char('|')).toStdString();
    // The refusal has to be the very next message after the reading one, so the status line does
    // not stay on "Reading".
    ASSERT_GT(form->messages.size(), reading + 1);
    EXPECT_EQ(form->messages.at(reading + 1),
              QStringLiteral("Another exchange with the instrument is running; try again when it ends"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("Screenshot.bmp"))));

    // Once the other exchange has ended the same window reads.
    window->BtnGetPicture->click();
    EXPECT_TRUE(window->hasPicture());
    // This ending shows the picture was both written to a file and copied to the clipboard.
    EXPECT_TRUE(form->messages.last().endsWith(QStringLiteral("\" and to clipboard")));
}

// talvosb7-cli screen as a process.
class CliScreen : public testing::Test {
protected:
    struct Run {
        int exitCode = -1;
        QString out, err;
    };
    // Points only the child process's environment at the simulator and a scenario file in the
    // temporary folder, and runs it there with a one-minute limit.
    Run screen(const QStringList& args, const QString& scenario) {
        const QString scenarioFile = tmp.filePath(QStringLiteral("sim.scenario"));
        writeFileBytes(scenarioFile, scenario.toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVOSB7_USB_LIBRARY"), SimulatedInstrument::library());
        env.insert(QStringLiteral("TALVOSB7_SIM_SCENARIO"), scenarioFile);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tmp.path());
        p.start(qEnvironmentVariable("TALVO_BIN_DIR") + QStringLiteral("/talvosb7-cli"),
                QStringList{QStringLiteral("screen")} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString path(const char* name) const { return tmp.filePath(QLatin1String(name)); }
    QTemporaryDir tmp;
};

TEST_F(CliScreen, WritesThePictureAtBothSizes) {
    Run run = screen({path("s.png")}, QString::fromUtf8(kCornerScenario));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile pngFile(path("s.png"));
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    // The format follows the file name: PNG magic here, BMP with "BM" below.
    EXPECT_EQ(pngFile.read(4), QByteArray("\x89PNG"));
    const QImage png(path("s.png"));
    ASSERT_EQ(png.size(), QSize(132, 68));
    EXPECT_EQ(png.pixel(2, 2), qRgb(255, 255, 0));
    EXPECT_EQ(png.pixel(7, 6), qRgb(255, 255, 0));
    EXPECT_EQ(png.pixel(1, 1), qRgb(0, 0, 0));

    // The ink colour is accepted without '#' and the background with it; at double size (5, 5)
    // lies in display pixel (0, 0), and (6, 5) in the clear pixel (1, 0).
    run = screen({path("s.bmp"), QStringLiteral("--double"), QStringLiteral("--ink"),
                  QStringLiteral("102030"), QStringLiteral("--background"), QStringLiteral("#FFFFFF")},
                 QString::fromUtf8(kCornerScenario));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile f(path("s.bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(2), QByteArray("BM"));
    const QImage bmp(path("s.bmp"));
    ASSERT_EQ(bmp.size(), QSize(264, 136));
    EXPECT_EQ(bmp.pixel(5, 5), qRgb(0x10, 0x20, 0x30));
    EXPECT_EQ(bmp.pixel(6, 5), qRgb(255, 255, 255));
}

TEST_F(CliScreen, AnnouncedLengths) {
    struct Case {
        const char* length;
        int exitCode;
        int inkCells; // inside the frame; -1 when no file is written
    };
    // The scenario always holds 1024 bytes of FF while announcing various lengths. A length of 0
    // or less ends with exit code 4 and writes no file. A length of 1 lights one column of 8
    // cells, 1024 lights all 8192, and 2000 is held to the 1024 bytes there are.
    const Case cases[] = {
        {"0", 4, -1},          {"1", 0, 8},   {"1024", 0, 1024 * 8},
        {"2000", 0, 1024 * 8}, {"-1", 4, -1}, {"-2000", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Removed first so that the existence check reflects this case's run alone.
        QFile::remove(path("l.bmp"));
        const Run run =
            screen({path("l.bmp"), QStringLiteral("--wait"), QStringLiteral("5")},
                   QStringLiteral("[screen]\nhex = %1\nlength = %2\n")
                       .arg(QString(QStringLiteral("FF")).repeated(1024), QLatin1String(c.length)));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(path("l.bmp")), c.inkCells >= 0);
        if (c.inkCells < 0)
            continue;
        const QImage image(path("l.bmp"));
        int ink = 0;
        // Counts only the 128 by 64 cells inside the frame, columns 2 to 129 and rows 2 to 65.
        for (int y = 2; y < 66; ++y)
            for (int x = 2; x < 130; ++x)
                ink += image.pixel(x, y) == qRgb(255, 255, 0);
        EXPECT_EQ(ink, c.inkCells);
    }
}

TEST_F(CliScreen, BadArgumentsAndAbsentInstrument) {
    // With no scenario, each of these gives exit code 1: no file, the extension .txt, no
    // extension, a five-digit colour, and --wait without a value.
    for (const QStringList& args :
         {QStringList{}, QStringList{path("a.txt")}, QStringList{path("a")},
          QStringList{path("a.bmp"), QStringLiteral("--ink"), QStringLiteral("12345")},
          QStringList{path("a.bmp"), QStringLiteral("--wait")}}) {
        const Run run = screen(args, QString());
        EXPECT_EQ(run.exitCode, 1) << args.join(' ').toStdString();
    }
    // An instrument that is not present, with a short wait, ends with exit code 3 and no picture
    // file.
    const Run absent = screen({path("a.bmp"), QStringLiteral("--wait"), QStringLiteral("0.3")},
                              QStringLiteral("[device]\npresent = no\n"));
    EXPECT_EQ(absent.exitCode, 3) << absent.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("a.bmp")));
}

} // namespace
