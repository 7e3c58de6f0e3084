// The real dialogs of the program: the first-run language dialog and the message boxes.
#include "app/LanguageDialog.h"
#include "app/WidgetPrompter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> act) {
    // The zero-delay timer fires only once the event loop runs inside the modal call the test
    // makes next, so the search below starts after the dialog is being shown.
    QTimer::singleShot(0, [act] {
        QWidget* modal = nullptr;
        // Polls up to 200 times with 5 ms waits, about a second in all; qWait keeps processing
        // events so the dialog can appear.
        for (int i = 0; i < 200 && !modal; ++i) {
            modal = QApplication::activeModalWidget();
            if (!modal)
                QTest::qWait(5);
        }
        // If no modal widget appeared, the failure is recorded and act is not run.
        ASSERT_NE(modal, nullptr);
        act(modal);
    });
}

TEST(LanguageDialogTest, RadioButtonChoosesAndClosing) {
    whenModal([](QWidget* w) { qobject_cast<TfrmLanguage*>(w)->RadioButton2->click(); });
    // A click on a radio button alone ends the dialog: RadioButton2 gives 1 and RadioButton1 gives
    // 0.
    EXPECT_EQ(TfrmLanguage::ask(nullptr), 1);
    whenModal([](QWidget* w) { qobject_cast<TfrmLanguage*>(w)->RadioButton1->click(); });
    EXPECT_EQ(TfrmLanguage::ask(nullptr), 0);
}

TEST(LanguageDialogTest, EscapeDoesNotCloseItAndClosingAnywayIsNoChoice) {
    whenModal([](QWidget* w) {
        // Escape must leave the dialog open; the forced close that follows makes ask return -1.
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        w->close();
    });
    EXPECT_EQ(TfrmLanguage::ask(nullptr), -1);
}

TEST(WidgetPrompterTest, RetryCancelBoxHasTitleIconAndDefault) {
    WidgetPrompter prompter;
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Talvo-SB.7");
        EXPECT_EQ(box->text(), "Can't create folder /x/");
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        // The cast makes both sides the same pointer type, since defaultButton returns a push
        // button.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Cancel));
        EXPECT_EQ(box->standardButtons(), QMessageBox::Retry | QMessageBox::Cancel);
        box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(askRetryCancel(prompter, "Can't create folder /x/", "Talvo-SB.7"), PromptButton::Retry);

    // On a Retry/Cancel box, Escape answers Cancel.
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(askRetryCancel(prompter, "again", "Talvo-SB.7"), PromptButton::Cancel);
}

} // namespace
