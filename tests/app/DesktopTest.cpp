// The recent-projects menu, the about box, the manual and Qt's own texts in the running window.
#include "app/AboutBox.h"
#include "app/DesktopOpen.h"
#include "app/HelpWindow.h"
#include "app/ProgramEntry.h"
#include "app/ProjectWindowFixture.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBrowser>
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
    EXPECT_EQ(opened().ProjectFilePath, other);
    EXPECT_EQ(readIni("Projects", "ProjectFile1"), other);
    EXPECT_EQ(readIni("Projects", "ProjectFile2"), amp);
    form->itmProject[1]->trigger();
    EXPECT_EQ(opened().ProjectFilePath, amp);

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
        // A project name with the delimiters of a link reaches the mail program as the subject.
        const QString title = ApplicationTitle;
        ApplicationTitle = QStringLiteral("Talvo-SB.7 - [A&B=1 #2 50%+]");
        box.LabelEMailClick(box.LabelEMail);
        ApplicationTitle = title;
        box.LabelWWWClick();
        ASSERT_EQ(urls.urls.size(), 2);
        EXPECT_EQ(urls.urls[0].scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(urls.urls[0].toString(QUrl::FullyEncoded),
                  QStringLiteral(
                      "mailto:info@example.org?Subject=Talvo-SB.7%20-%20%5BA%26B%3D1%20%232%2050%25%2B%5D"));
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

TEST_F(DesktopWindowTest, HelpShowsTheManualOfTheLanguageInItsOwnWindow) {
    writeFileBytes(dir.file(QStringLiteral("Help/en/index.html")),
                   "<html><body><p><a href=\"#units\">Units</a></p><p>Start page</p>"
                   "<p style=\"margin-top:2000px\"><a name=\"units\"></a>MPa and kgf/cm2</p></body></html>");
    writeFileBytes(dir.file(QStringLiteral("Help/ru/index.html")),
                   "<html><body><p>Справка</p></body></html>");
    start();
    UrlRecorder urls;
    form->ActionHelpChm->trigger();
    auto* help = form->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(urls.urls.isEmpty()); // nothing goes to the desktop's handler
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Help"));
    EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(dir.file(QStringLiteral("Help/en/index.html"))));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("Start page")));

    // A link, back and forward.
    auto* back = help->findChild<QAction*>(QStringLiteral("HelpBack"));
    auto* forward = help->findChild<QAction*>(QStringLiteral("HelpForward"));
    EXPECT_FALSE(back->isEnabled());
    help->browser()->setSource(help->browser()->source().resolved(QUrl(QStringLiteral("#units"))));
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("units"));
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    EXPECT_TRUE(help->browser()->source().fragment().isEmpty());
    ASSERT_TRUE(forward->isEnabled());
    forward->trigger();
    EXPECT_EQ(help->browser()->source().fragment(), QStringLiteral("units"));

    // Find, and the page in the desktop's browser on request.
    EXPECT_TRUE(help->find(QStringLiteral("kgf/cm2")));
    EXPECT_EQ(help->browser()->textCursor().selectedText(), QStringLiteral("kgf/cm2"));
    EXPECT_FALSE(help->find(QStringLiteral("no such words")));
    help->findChild<QAction*>(QStringLiteral("HelpBrowser"))->trigger();
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0],
              QUrl::fromLocalFile(dir.file(QStringLiteral("Help/en/index.html"))).resolved(QUrl("#units")));

    // F1 in another window (the history window) shows the same window at the start page.
    frmStatus->show();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(frmStatus, &f1);
    EXPECT_EQ(form->findChildren<HelpWindow*>().size(), 1);
    EXPECT_TRUE(help->browser()->source().fragment().isEmpty());

    // Russian: the Russian manual with Russian texts.
    form->ActionLangRus->trigger();
    form->ActionHelpChm->trigger();
    ASSERT_EQ(form->findChildren<HelpWindow*>().size(), 1);
    help = form->findChild<HelpWindow*>();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Справка"));
    EXPECT_EQ(help->findChild<QAction*>(QStringLiteral("HelpBrowser"))->text(),
              QStringLiteral("Открыть в браузере"));
    EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(dir.file(QStringLiteral("Help/ru/index.html"))));
    form->ActionLangEng->trigger();

    // No manual: the window says where it was looked for.
    QFile::remove(dir.file(QStringLiteral("Help/en/index.html")));
    form->ActionHelpChm->trigger();
    help = form->findChild<HelpWindow*>();
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("The manual was not found")));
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

TEST(ProjectArgument, TheFirstArgumentThatIsNoOption) {
    const QString here = QDir::currentPath();
    const struct {
        QStringList arguments;
        QString file;
    } cases[] = {
        {{"talvosb7"}, {}},
        {{"talvosb7", "--demo"}, {}},
        {{"talvosb7", "--demo", "site.talvoprj"}, here + "/site.talvoprj"},
        {{"talvosb7", "/data/Site 5.talvoprj", "/data/other.talvoprj"}, "/data/Site 5.talvoprj"},
        {{"talvosb7", "file:///data/Site%205.talvoprj"}, "/data/Site 5.talvoprj"},
        {{"talvosb7", "/data/../data/a.talvoprj"}, "/data/a.talvoprj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFileArgument(c.arguments), c.file) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(DroppedProjectFiles({QUrl::fromLocalFile("/d/a.TALVOPRJ"), QUrl::fromLocalFile("/d/b.txt"),
                                   QUrl("https://example.org/c.talvoprj")}),
              QStringList{"/d/a.TALVOPRJ"});
}

// "talvosb7 FILE" and a file dropped on the window (on the comment memo, which would otherwise take
// the address as text) open the project the way the recent list does: the save-changes question first.
TEST_F(DesktopWindowTest, ProjectNamedAtStartOrDroppedOnTheWindowOpens) {
    const QString first = project(QStringLiteral("first.talvoprj"));
    const QString dropped = project(QStringLiteral("dropped.talvoprj"));
    writeFileBytes(first, projectFileBytes({}, {makeRecord(1)}));
    writeFileBytes(dropped, projectFileBytes({}, {makeRecord(2), makeRecord(3)}));
    start();
    OpenProjectArgument(*form, {QStringLiteral("talvosb7"), first});
    EXPECT_EQ(opened().ProjectFilePath, first);
    EXPECT_EQ(readIni("Projects", "ProjectFile1"), first);
    EXPECT_EQ(form->gridOS().RowCount(), 2);

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    const auto drop = [&](QWidget* target) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        EXPECT_TRUE(event.isAccepted());
        QCoreApplication::processEvents();
    };
    // Changed, then Cancel: the open project stays.
    opened().MarkModified();
    prompter.answer(PromptButton::Cancel);
    drop(form->MemoComment);
    EXPECT_EQ(opened().ProjectFilePath, first);
    EXPECT_EQ(prompter.asked().last().kind, ScriptedPrompter::Asked::MessageBox);
    // No: the dropped project opens.
    prompter.answer(PromptButton::No);
    drop(form->MemoComment);
    EXPECT_EQ(opened().ProjectFilePath, dropped);
    EXPECT_EQ(form->gridOS().RowCount(), 3);
    EXPECT_FALSE(form->MemoComment->toPlainText().contains(QStringLiteral("dropped")));
    EXPECT_EQ(readIni("Projects", "ProjectFile1"), dropped);
    EXPECT_TRUE(prompter.allAnswersUsed());

    // Anything else is not taken.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(dir.file(QStringLiteral("notes.txt")))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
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

    // A copy of the program folder: the scenario beside the library wins over the sources'.
    const QString copy = root.filePath(QStringLiteral("copy"));
    writeFileBytes(copy + QStringLiteral("/libtalvosb7sim.so"), "x");
    writeFileBytes(copy + QStringLiteral("/demo.scenario"), "[device]\n");
    EXPECT_EQ(demoLibraryBeside(copy, &scenario), copy + QStringLiteral("/libtalvosb7sim.so"));
    EXPECT_EQ(scenario, copy + QStringLiteral("/demo.scenario"));

    EXPECT_TRUE(demoLibraryBeside(root.filePath(QStringLiteral("nothing")), &scenario).isEmpty());

    // The build puts the scenario beside the simulator, so copying its program folder keeps both.
    const QString bin = qEnvironmentVariable("TALVO_BIN_DIR");
    if (!bin.isEmpty() && QFileInfo::exists(bin + QStringLiteral("/libtalvosb7sim.so"))) {
        EXPECT_TRUE(QFileInfo::exists(bin + QStringLiteral("/demo.scenario")));
    }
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
