// The recent-projects menu, the about box, the manual and Qt's own texts in the running window.
#include "app/AboutBox.h"
#include "app/ProgramEntry.h"
#include "app/ProjectWindowFixture.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Asked = ScriptedPrompter::Asked;

// Records the addresses the program asks the desktop to open instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlRecorder() override {
        for (const char* scheme : {"file", "mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

QStringList shownItems(const TForm1& form) {
    QStringList shown;
    for (QAction* item : form.itmProject)
        if (item->isVisible())
            shown << item->text();
    return shown;
}

using DesktopWindowTest = ProjectWindowTest;

TEST_F(DesktopWindowTest, RecentProjectsMenuFollowsOpenDeleteAndClear) {
    const QString amp = project(QStringLiteral("R&D.talvoprj"));
    const QString other = project(QStringLiteral("B.talvoprj"));
    writeFileBytes(amp, projectFileBytes({}, {makeRecord(1)}));
    writeFileBytes(other, projectFileBytes({}, {makeRecord(2)}));
    IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Projects"), QStringLiteral("ProjectFile1"), QString()));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Projects"), QStringLiteral("ProjectFile3"), other));
    start();
    EXPECT_EQ(shownItems(*form), QStringList{other});
    EXPECT_TRUE(form->ActionHistoryClear->isEnabled());

    // Opening through the dialog puts the project first; its "&" is shown, not taken as a mnemonic.
    prompter.answerFile(amp);
    form->ActionOpen->trigger();
    EXPECT_EQ(shownItems(*form), (QStringList{project(QStringLiteral("R&&D.talvoprj")), other}));
    EXPECT_EQ(readIni("Projects", "ProjectFile1"), amp);
    EXPECT_EQ(readIni("Projects", "ProjectFile2"), other);
    EXPECT_EQ(readIni("Projects", "ProjectFile3"), QString());

    // Picking the second item opens that very file and moves it up.
    form->itmProject[1]->trigger();
    EXPECT_EQ(ProjectFilePath, other);
    EXPECT_EQ(readIni("Projects", "ProjectFile1"), other);
    EXPECT_EQ(readIni("Projects", "ProjectFile2"), amp);
    form->itmProject[1]->trigger();
    EXPECT_EQ(ProjectFilePath, amp);

    // A file that went away is offered in the open dialog; Cancel keeps it in the list.
    ASSERT_TRUE(QFile::remove(other));
    const qsizetype before = prompter.asked().size();
    prompter.answerFile(QString());
    form->itmProject[1]->trigger();
    ASSERT_EQ(prompter.asked().size(), before + 1);
    EXPECT_EQ(prompter.asked().last().kind, Asked::OpenFile);
    EXPECT_EQ(prompter.asked().last().file.fileName, other);
    EXPECT_EQ(shownItems(*form).size(), 2);

    // Deleting the open project drops it from the list.
    prompter.answer(PromptButton::Yes);
    form->ActionDeleteProject->trigger();
    EXPECT_EQ(shownItems(*form), QStringList{other});

    form->ActionHistoryClear->trigger();
    EXPECT_TRUE(shownItems(*form).isEmpty());
    EXPECT_FALSE(form->ActionHistoryClear->isEnabled());
    EXPECT_EQ(status(), QStringLiteral("List of open projects cleared"));
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(readIni("Projects", QStringLiteral("ProjectFile%1").arg(k)), QString());

    // A restart shows the empty list with the clear command disabled.
    form.reset();
    start();
    EXPECT_TRUE(shownItems(*form).isEmpty());
    EXPECT_FALSE(form->ActionHistoryClear->isEnabled());
}

TEST_F(DesktopWindowTest, AboutBoxTextsAndContacts) {
    start();
    const QString contacts = dir.file(QStringLiteral("about.ini"));
    writeFileBytes(contacts, "[Contacts]\nSite=https://example.org/talvo\nEMail=info@example.org\n");
    {
        TAboutBox box(form.get(), QStringLiteral("Jul 31 2020"), contacts);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About \"Talvo-SB.7\""));
        EXPECT_EQ(box.Version->text(), QStringLiteral("Version " TALVO_VERSION ", Jul 31 2020"));
        box.show();
        EXPECT_TRUE(box.LabelWWW->isVisible());
        EXPECT_TRUE(box.LabelEMail->isVisible());
        EXPECT_FALSE(box.Label1->isVisible()); // no support address: the row is hidden
        EXPECT_FALSE(box.LabelTech->isVisible());
        EXPECT_FALSE(box.Comments->isVisible());

        UrlRecorder urls;
        box.LabelEMailClick(box.LabelEMail);
        box.LabelWWWClick();
        ASSERT_EQ(urls.urls.size(), 2);
        EXPECT_EQ(urls.urls[0].scheme(), QStringLiteral("mailto"));
        EXPECT_TRUE(urls.urls[0].toString().startsWith(QStringLiteral("mailto:info@example.org?Subject=")));
        EXPECT_EQ(urls.urls[1], QUrl(QStringLiteral("https://example.org/talvo")));

        // Dragged off the screen, it comes back when activated.
        box.move(-200, -200);
        box.FormActivate();
        EXPECT_GE(box.frameGeometry().left(), 0);
        EXPECT_GE(box.frameGeometry().top(), 0);
    }
    // No contacts file: only the product, version and notice show; no maker's text anywhere.
    TAboutBox bare(form.get(), QStringLiteral("Mar  5 2020"), dir.file(QStringLiteral("none.ini")));
    bare.show();
    for (QLabel* label : bare.findChildren<QLabel*>()) {
        if (label->isVisible() && label->pixmap().isNull()) {
            EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        }
        EXPECT_FALSE(label->isVisible() && label->text().contains(QLatin1Char('@')));
    }
}

TEST_F(DesktopWindowTest, HelpOpensTheManualOfTheLanguageFromEveryWindow) {
    start();
    UrlRecorder urls;
    form->ActionHelpChm->trigger();
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(dir.file(QStringLiteral("Help/en/index.html"))));

    // F1 in another window (the history window) opens the same manual.
    frmStatus->show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(frmStatus, &f1);
    ASSERT_EQ(urls.urls.size(), 2);
    EXPECT_EQ(urls.urls[1], urls.urls[0]);

    form->ActionLangRus->trigger();
    form->ActionHelpChm->trigger();
    ASSERT_EQ(urls.urls.size(), 3);
    EXPECT_EQ(urls.urls[2], QUrl::fromLocalFile(dir.file(QStringLiteral("Help/ru/index.html"))));
    form->ActionLangEng->trigger();
}

TEST_F(DesktopWindowTest, QtsOwnTextsFollowTheLanguage) {
    start();
    const QString englishCancel = QDialogButtonBox(QDialogButtonBox::Cancel).buttons().first()->text();
    form->ActionLangRus->trigger();
    const QString russianCancel = QDialogButtonBox(QDialogButtonBox::Cancel).buttons().first()->text();
    form->ActionLangEng->trigger();
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Cancel).buttons().first()->text(), englishCancel);
    if (!QFile::exists(QStringLiteral("/usr/share/qt6/translations/qtbase_ru.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(russianCancel, QStringLiteral("Отмена"));
}

TEST_F(DesktopWindowTest, CheckItemsWithPicturesShowTheirState) {
    start();
    // A checked item with a picture shows another picture than an unchecked one.
    const QIcon icon = form->itmLogUSB->icon();
    const QImage off = icon.pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage();
    const QImage on = icon.pixmap(16, 16, QIcon::Normal, QIcon::On).toImage();
    EXPECT_NE(off, on);
}

TEST(DemoOption, FindsTheSimulatorRelativeToTheProgram) {
    QTemporaryDir root;
    const QString installed = root.filePath(QStringLiteral("usr"));
    writeFileBytes(installed + QStringLiteral("/lib/talvosb7/libtalvosb7sim.so"), "x");
    writeFileBytes(installed + QStringLiteral("/lib/talvosb7/demo.scenario"), "[device]\n");
    QString scenario;
    EXPECT_EQ(demoLibraryBeside(installed + QStringLiteral("/bin"), &scenario),
              installed + QStringLiteral("/lib/talvosb7/libtalvosb7sim.so"));
    EXPECT_EQ(scenario, installed + QStringLiteral("/lib/talvosb7/demo.scenario"));

    // A build tree: the simulator beside the program, the scenario in the sources.
    const QString tree = root.filePath(QStringLiteral("src"));
    writeFileBytes(tree + QStringLiteral("/build/test/bin/libtalvosb7sim.so"), "x");
    writeFileBytes(tree + QStringLiteral("/tools/simulator/demo.scenario"), "[device]\n");
    EXPECT_EQ(demoLibraryBeside(tree + QStringLiteral("/build/test/bin"), &scenario),
              tree + QStringLiteral("/build/test/bin/libtalvosb7sim.so"));
    EXPECT_EQ(scenario, tree + QStringLiteral("/tools/simulator/demo.scenario"));

    EXPECT_TRUE(demoLibraryBeside(root.filePath(QStringLiteral("nothing")), &scenario).isEmpty());
}

// A scenario someone else could have written is not taken (its trace key would make the program
// append to a file of that person's choosing).
TEST(DemoOption, TakesOnlyAScenarioNobodyElseCanWrite) {
    QTemporaryDir root;
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString lib = root.filePath(QStringLiteral("usr/lib/talvosb7"));
    const QByteArray file = QFile::encodeName(lib + QStringLiteral("/demo.scenario"));
    const QByteArray folder = QFile::encodeName(lib);
    writeFileBytes(lib + QStringLiteral("/libtalvosb7sim.so"), "x");
    writeFileBytes(lib + QStringLiteral("/demo.scenario"), "[device]\ntrace = /tmp/x\n");
    struct Case {
        const char* what;
        std::function<void()> make;
        bool taken;
    };
    // chown works only for root: for anyone else the file stays the user's own.
    const bool asRoot = ::geteuid() == 0;
    const Case cases[] = {
        {"own file, own folder", [&] { ::chmod(file, 0644), ::chmod(folder, 0755); }, true},
        {"file writable by all", [&] { ::chmod(file, 0666); }, false},
        {"folder writable by all", [&] { ::chmod(file, 0644), ::chmod(folder, 0777); }, false},
        {"sticky folder writable by all", [&] { ::chmod(folder, 01777); }, true},
        {"file of another user",
         [&] {
             ::chmod(folder, 0755);
             if (::chown(file, 4242, 4242) != 0)
                 return; // not root: the file stays the user's own
         },
         !asRoot},
    };
    for (const Case& c : cases) {
        c.make();
        QString scenario;
        EXPECT_FALSE(demoLibraryBeside(bin, &scenario).isEmpty()) << c.what;
        EXPECT_EQ(!scenario.isEmpty(), c.taken) << c.what;
    }

    // A scenario taken is not passed as the user's own: the simulator ignores its trace key.
    ASSERT_EQ(::chown(file, ::geteuid(), ::getegid()), 0);
    ::chmod(file, 0644);
    const QByteArray oldLibrary = qgetenv("TALVOSB7_USB_LIBRARY");
    qunsetenv("TALVOSB7_SIM_SCENARIO");
    ApplyDemoOption({QStringLiteral("talvosb7"), QStringLiteral("--demo")}, bin);
    EXPECT_FALSE(qEnvironmentVariableIsSet("TALVOSB7_SIM_SCENARIO"));
    EXPECT_EQ(qgetenv("TALVOSB7_SIM_DEMO_SCENARIO"), file);
    qunsetenv("TALVOSB7_SIM_DEMO_SCENARIO");
    if (oldLibrary.isNull())
        qunsetenv("TALVOSB7_USB_LIBRARY");
    else
        qputenv("TALVOSB7_USB_LIBRARY", oldLibrary);
}

} // namespace

#include "DesktopTest.moc"
