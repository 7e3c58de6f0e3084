// Every window and dialog of the program, laid out in each language at its smallest size: no
// button, label, group title, search box or window title is cut off, and no tool bar hides
// commands behind its overflow button.
#include "ProjectWindowFixture.h"
#include "app/AboutBox.h"
#include "app/HelpWindow.h"
#include "app/InfoDialog.h"
#include "app/LanguageDialog.h"
#include "app/MaterialsWindow.h"
#include "app/ReportPreview.h"
#include "app/ScreenshotWindow.h"
#include "app/WindowFit.h"
#include "report/ReportBuilder.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>

namespace {

// What is cut off in `window` as it is laid out now, one line per fault.
QStringList cutTexts(QWidget* window, int titleButtons) {
    // Each fault is one readable line, so a failing expectation lists every cut text at once.
    QStringList faults;
    // The class and object names identify the widget in the message.
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                           w->objectName());
    };
    // The frame must be at least as wide as the title plus the given number of title-bar buttons
    // needs. The message quotes the window's minimum width for comparison.
    if (!window->windowTitle().isEmpty() &&
        window->frameGeometry().width() < TitleBarWidth(window->windowTitle(), titleButtons))
        faults << QStringLiteral("title \"%1\" in %2 pixels (at least %3)")
                      .arg(window->windowTitle())
                      .arg(window->frameGeometry().width())
                      .arg(window->minimumWidth());
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Widgets in other top-level windows owned by this one, and hidden widgets, are skipped;
        // each window is checked on its own.
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // A button narrower than its size hint cuts its text; buttons without text are not
            // checked.
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                faults << name(w) + QStringLiteral(" \"%1\": %2 < %3")
                                        .arg(button->text())
                                        .arg(button->width())
                                        .arg(button->sizeHint().width());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            // Empty labels and picture labels have no text to cut.
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            // A wrapping label is cut when it is shorter than its height for the current width.
            // Any other label is cut when it is narrower than its hint or shorter than one line of
            // its font.
            const bool cut = label->wordWrap() ? label->height() < label->heightForWidth(label->width())
                                               : label->width() < label->sizeHint().width() ||
                                                     label->height() < label->fontMetrics().height();
            if (cut)
                faults << name(w) + QStringLiteral(" \"%1\": %2 x %3")
                                        .arg(label->text())
                                        .arg(label->width())
                                        .arg(label->height());
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            // The title's text width plus a 16-pixel allowance must fit in the box.
            if (box->width() < box->fontMetrics().horizontalAdvance(box->title()) + 16)
                faults << name(w) + QStringLiteral(" \"%1\"").arg(box->title());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString hint = edit->placeholderText();
            // A placeholder needs its text width plus 12 pixels.
            if (!hint.isEmpty() && edit->width() < edit->fontMetrics().horizontalAdvance(hint) + 12)
                faults << name(w) + QStringLiteral(" \"%1\": %2").arg(hint).arg(edit->width());
        }
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        // Qt's tool-bar extension button is visible only when some actions do not fit on the bar.
        auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisibleTo(window))
            faults << name(bar) + QStringLiteral(": commands behind \"»\" (needs %1, has %2)")
                                      .arg(bar->sizeHint().width())
                                      .arg(bar->width());
    }
    return faults;
}

std::string joined(const QStringList& faults) {
    return faults.join(QLatin1Char('\n')).toStdString();
}

// Shown at its smallest size and laid out.
QStringList cutAtSmallest(QWidget* window, int titleButtons = 3) {
    // The window is shown first and only then shrunk, so the sizes below come from a live layout.
    window->show();
    // A window without a layout keeps its designed size.
    const QSize smallest = window->minimumSize().expandedTo(window->minimumSizeHint());
    if (!smallest.isEmpty())
        window->resize(smallest);
    // Lets the resize and relayout take effect before anything is measured.
    QCoreApplication::processEvents();
    return cutTexts(window, titleButtons);
}

// Twelve columns by 60 rows with automatic widths, laid out as a real report. A cell reads as its
// 1-based row and column, so column 3, k 0 gives "r1c3".
PreparedReport sampleReport() {
    ReportInput input;
    for (int c = 0; c < 12; ++c)
        input.titles.append(QStringLiteral("T%1").arg(c));
    input.rowCount = 60;
    input.cell = [](int column, int k) { return QStringLiteral("r%1c%2").arg(k + 1).arg(column); };
    input.autoWidth = true;
    input.reportTitle = QStringLiteral("Report");
    return LayoutReport(BuildResultsReport(input));
}

// The parameter picks the language: 0 is Russian, 1 is English.
class ElidedTextTest : public ProjectWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ElidedTextTest, NoWindowCutsItsTexts) {
    writeFileBytes(dir.file(QStringLiteral("about.ini")),
                   "[Contacts]\nPhone=+1 555 0100, +1 555 0101\nSite=https://example.org/talvo\n"
                   "EMail=info@example.org\nSupport=support@example.org\nService=service@example.org\n");
    start();
    // The program starts in English, so only the Russian run switches language.
    if (GetParam() == 0)
        form->ActionLangRus->trigger();
    const char* language = GetParam() == 0 ? "Russian" : "English";

    // The main window at its first start's size (its smallest cannot show the grid).
    EXPECT_EQ(joined(cutTexts(form.get(), 3)), std::string()) << language << ": main window";
    EXPECT_EQ(joined(cutAtSmallest(frmStatus)), std::string()) << language << ": history window";

    TfrmLanguage choice(form.get());
    // The language question is checked with no title-bar buttons; the about box and summary below
    // with one.
    EXPECT_EQ(joined(cutAtSmallest(&choice, 0)), std::string()) << language << ": language question";
    choice.hide();

    TAboutBox about(form.get(), QStringLiteral("Jul 31 2020"), dir.file(QStringLiteral("about.ini")));
    EXPECT_EQ(joined(cutAtSmallest(&about, 1)), std::string()) << language << ": about box";
    about.hide();

    TfrmInfo summary(1234, 1200, 34, form.get());
    EXPECT_EQ(joined(cutAtSmallest(&summary, 1)), std::string()) << language << ": read summary";
    summary.hide();

    // The QPointer becomes null if the window is destroyed elsewhere; the window is deleted
    // explicitly after the check.
    QPointer<TfrmMaterialsParam> materials = new TfrmMaterialsParam(*form);
    EXPECT_EQ(joined(cutAtSmallest(materials)), std::string()) << language << ": materials window";
    materials->hide();
    delete materials;

    auto* screen = new TfrmScreenshot(form.get(), prompter, form->statusSink(),
                                      [](ScreenBuffer&) { return DeviceOutcome::Failed; });
    EXPECT_EQ(joined(cutAtSmallest(screen)), std::string()) << language << ": screen window";
    delete screen;

    ReportPreview preview(sampleReport(), prompter, form.get());
    EXPECT_EQ(joined(cutAtSmallest(&preview)), std::string()) << language << ": report preview";
    // On a 1366-pixel screen the preview's tool bar fits in full.
    EXPECT_LE(preview.minimumWidth(), 1366) << language;
    preview.hide();

    // The help window is created by the main window's action and found as its child.
    form->ActionHelpChm->trigger();
    HelpWindow* help = form->findChild<HelpWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(joined(cutAtSmallest(help)), std::string()) << language << ": help window";
    help->close();

    // Switches back to English after the Russian run, leaving the shared language setting as it
    // started.
    form->ActionLangEng->trigger();
}

// Each parameter value gets a readable suffix, so the test names end in Russian or English.
INSTANTIATE_TEST_SUITE_P(BothLanguages, ElidedTextTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "Russian" : "English");
                         });

} // namespace
