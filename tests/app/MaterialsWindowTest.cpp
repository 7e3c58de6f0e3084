// The material parameters window on the main window: one window, its grid, flags and closing.
#include "app/MaterialsWindow.h"
#include "app/FormMain.h"
#include "app/NotingForm.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "materials/MaterialFile.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Notes the status texts.
class MaterialsWindowTest : public testing::Test {
protected:
    // Every test compares English texts, so LangId is set to Eng in the program folder's ini
    // before any window exists to read it.
    void SetUp() override {
        IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
        ASSERT_TRUE(
            ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng")));
    }
    // Window positions are written into the frmMaterialParam section before the main window is
    // created, so the materials window finds them when it opens; an empty list leaves the ini as
    // SetUp wrote it.
    void start(const QList<std::pair<QString, QString>>& position = {}) {
        if (!position.isEmpty()) {
            IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
            ASSERT_TRUE(ini.WriteStrings(QStringLiteral("frmMaterialParam"), position));
        }
        form = std::make_unique<NotingForm>(prompter);
        form->setProgramDir(dir.path());
        // The exit hook does nothing, so no path in the window can end the test process.
        form->setProcessExit([](int) {});
        form->FormCreate();
        form->show();
        // Messages from creating and showing the main window are dropped, so each test sees only
        // the messages its own steps cause.
        form->messages.clear();
    }
    TfrmMaterialsParam* open() {
        // The menu action opens or reuses the window; the result is whatever the global
        // frmMaterialsParam holds afterwards.
        form->ActionMaterialParamEdit->trigger();
        return frmMaterialsParam;
    }
    // Closed windows are deleted through posted deferred deletes; flushing them makes the
    // destruction, and the clearing of frmMaterialsParam that the tests check, happen before the
    // next assertion.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void TearDown() override {
        // The main window goes first, then the deletes it left pending are delivered, so nothing
        // outlives the fixture's temporary folder.
        form.reset();
        settle();
    }

    TempProgramDir dir;
    ScriptedPrompter prompter;
    std::unique_ptr<NotingForm> form;
};

TEST_F(MaterialsWindowTest, OpenedTwiceIsOneWindowWithItsLayout) {
    start();
    TfrmMaterialsParam* window = open();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(form->messages,
              QStringList{QStringLiteral("Open a window with the coefficients of materials")});
    // The second trigger returns the same pointer, and the message count below stays 1, so
    // reopening neither creates a window nor reports again.
    EXPECT_EQ(open(), window);
    EXPECT_EQ(form->findChildren<TfrmMaterialsParam*>().size(), 1);
    EXPECT_EQ(form->messages.size(), 1);

    EXPECT_EQ(window->windowTitle(), QStringLiteral("Editing material parameters"));
    // The design's layout, grown where the fonts need more room than the design's 339 pixels.
    EXPECT_GE(window->width(), 339);
    // The window opens at its minimum size, which is the design size grown for the fonts.
    EXPECT_EQ(window->size(), window->minimumSize());
    EXPECT_EQ(window->StringGrid1->geometry(), QRect(0, 8, window->width(), 174));
    // Right-hand buttons mirror the 18 pixel left margin; for a width of 339 and a Close button 89
    // wide, right is 232.
    const int right = window->width() - window->btnClose->width() - 18;
    EXPECT_EQ(window->btnFromDevice->geometry().topLeft(), QPoint(18, 196));
    EXPECT_EQ(window->btnToDevice->geometry().topLeft(), QPoint(18, 228));
    EXPECT_EQ(window->btnDefault->geometry().topLeft(), QPoint(right, 196));
    EXPECT_EQ(window->btnClose->geometry().topLeft(), QPoint(right, 228));
    EXPECT_GE(window->btnDefault->width(), 89);
    EXPECT_EQ(window->btnDefault->height(), 25);
    EXPECT_EQ(window->btnToFile->text(), QStringLiteral("To file"));
    const QStringList header{QStringLiteral("Material"), QStringLiteral("A0"), QStringLiteral("A1"),
                             QStringLiteral("A2")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(window->StringGrid1->item(0, c)->text(), header[c]);
    EXPECT_TRUE(window->StringGrid1->item(1, 0)->text().isEmpty()); // empty until obtained
}

// The header and materials 1 and 2 are neither selectable nor editable by clicking or typing;
// materials 3..8 are, and typing counts as a change only once the block was obtained.
TEST_F(MaterialsWindowTest, FixedRowsAreNotEditable) {
    start();
    TfrmMaterialsParam* window = open();
    QTableWidget* grid = window->StringGrid1;
    // The window must be active so the mouse clicks and key presses reach the grid and the editor
    // it opens.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A click on the cell, then the keys as the focused widget (the grid or its cell editor) gets them.
    auto typeInto = [&](int row, int column, const QString& text) {
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        for (QChar ch : text) {
            QWidget* focus = QApplication::focusWidget();
            // A click on an editable cell opens an editor that takes focus; on a fixed cell no
            // editor opens, so the keys fall to the grid itself and change nothing.
            QTest::keyClicks(focus && grid->isAncestorOf(focus) ? focus : grid, QString(ch));
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && grid->isAncestorOf(focus) ? focus : grid, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor commits through a queued call
    };
    // Row 4 is material 3 (row 0 is the header), an editable row, typed into before anything was
    // obtained.
    typeInto(4, 1, QStringLiteral("7"));
    EXPECT_EQ(grid->item(4, 1)->text(), QStringLiteral("7"));
    EXPECT_FALSE(window->changed()); // not obtained yet

    // Default fills the table and makes it obtained; a later test shows it also counts as a
    // change.
    window->btnDefaultClick();
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Hard concrete"));
    // Coefficients are shown with four significant digits and an exponent, so 1 becomes 1.000e+00.
    EXPECT_EQ(grid->item(2, 2)->text(), QStringLiteral("1.000e+00"));
    for (int row : {0, 1, 2})
        for (int column = 0; column < 4; ++column) {
            EXPECT_FALSE(grid->item(row, column)->flags() & Qt::ItemIsEditable);
            EXPECT_FALSE(grid->item(row, column)->flags() & Qt::ItemIsSelectable);
        }
    // Typing into material 1's name and material 2's A0 must leave both texts as Default put them.
    typeInto(1, 0, QStringLiteral("xyz"));
    typeInto(2, 1, QStringLiteral("5"));
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("Hard concrete"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("0.000e+00"));
    // The table is addressed column first: cell(0, 1) is the grid's row 1, column 0.
    EXPECT_EQ(window->table().cell(0, 1), QStringLiteral("Hard concrete"));

    typeInto(3, 0, QStringLiteral("Brick"));
    EXPECT_EQ(window->table().cell(0, 3), QStringLiteral("Brick"));
    grid->clearFocus();
    // Moving focus away from the grid must leave no cell selected.
    window->btnClose->setFocus();
    EXPECT_TRUE(grid->selectedItems().isEmpty()); // no cell stays highlighted
}

// Every coefficient is shown in full, buttons show their captions, and the window can grow, its
// grid with it.
TEST_F(MaterialsWindowTest, CoefficientsShownInFullAndWindowResizes) {
    {
        start();
        TfrmMaterialsParam* window = open();
        MaterialParam block = DefaultMaterialParam(1);
        // Negative values with long exponents give the widest texts; the index (k + c) % 4 spreads
        // each value over every column, so k=1, c=2 takes -1.234e-12.
        const float widest[] = {-5.0e-4f, -8.888e-38f, -3.333e+38f, -1.234e-12f};
        for (int k = 0; k < kMaterialCount; ++k)
            for (int c = 0; c < 3; ++c)
                block.coefficients[k][c] = widest[(k + c) % 4];
        // The checksums are brought in step with the edited coefficients before the block is
        // written.
        MaterialParamUpdateCrcs(block);
        const QString path = dir.file(QStringLiteral("wide.bin"));
        ASSERT_TRUE(WriteMaterialFile(path, block));
        // The scripted prompter answers the file dialog that From file opens, so the load needs no
        // user.
        prompter.answerFile(path);
        window->btnFromFile->click();
        QTableWidget* grid = window->StringGrid1;
        // Grid cell (1, 1) is material 1's A0, coefficients[0][0], which got widest[0].
        ASSERT_EQ(grid->item(1, 1)->text(), FormatCoefficient(-5.0e-4f));

        // Each coefficient cell must be at least as wide as the delegate's size hint for its text,
        // and its right edge must stay inside the viewport, so no value is elided or scrolled off.
        const auto allFit = [&] {
            // The option is built from the grid and its font so the hint measures the text as the
            // grid paints it.
            QStyleOptionViewItem option;
            option.initFrom(grid);
            option.font = grid->font();
            for (int row = 1; row < 9; ++row)
                for (int column = 1; column < 4; ++column) {
                    const QModelIndex index = grid->model()->index(row, column);
                    const int needed = grid->itemDelegate()->sizeHint(option, index).width();
                    if (grid->visualRect(index).width() < needed)
                        return testing::AssertionFailure() << row << "," << column << " needs " << needed;
                    if (grid->visualRect(index).right() >= grid->viewport()->width())
                        return testing::AssertionFailure() << row << "," << column << " is cut by the grid";
                }
            return testing::AssertionSuccess();
        };
        EXPECT_TRUE(allFit());
        // A button narrower than its size hint would clip its caption.
        for (QPushButton* button : window->findChildren<QPushButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();

        // Larger: the grid takes the room, the buttons stay below it in their corners.
        const QSize small = window->size();
        window->resize(small + QSize(300, 200));
        EXPECT_EQ(window->size(), small + QSize(300, 200));
        EXPECT_EQ(grid->width(), window->width());
        // All the extra height goes to the grid, so 174 becomes 374.
        EXPECT_EQ(grid->height(), 174 + 200);
        // The extra 200 pixels shared by 9 rows is 22 each, so the last row must be at least 18 +
        // 22 - 1 = 39; the minus one allows for rounding.
        EXPECT_GE(grid->rowHeight(8), 18 + 200 / 9 - 1);
        EXPECT_GT(grid->columnWidth(0), 120);
        // Close stays anchored to the lower right corner: bottomRight is its last pixel, so the 18
        // pixel margin appears as width - 18 - 1.
        EXPECT_EQ(window->btnClose->geometry().bottomRight(),
                  QPoint(window->width() - 18 - 1, window->height() - 10));
        EXPECT_GT(window->btnFromDevice->y(), grid->geometry().bottom());
        EXPECT_TRUE(allFit());
        // Not below the design size.
        window->resize(100, 100);
        EXPECT_EQ(window->size(), small);
    }
}

TEST_F(MaterialsWindowTest, FreshWindowIgnoresToDeviceAndToFile) {
    start();
    TfrmMaterialsParam* window = open();
    // The message of opening is dropped so only reactions to the two buttons would show.
    form->messages.clear();
    // With nothing obtained, both buttons must do nothing: no dialog, no status message, and the
    // window stays not obtained.
    window->btnToDevice->click();
    window->btnToFile->click();
    EXPECT_TRUE(prompter.asked().isEmpty());
    EXPECT_TRUE(form->messages.isEmpty());
    EXPECT_TRUE(window->notObtained());
}

// After Default the closing asks; Cancel keeps the window (and the menu finds it), No closes it.
TEST_F(MaterialsWindowTest, CancelAtClosingKeepsTheWindow) {
    start();
    TfrmMaterialsParam* window = open();
    window->btnDefaultClick();
    EXPECT_TRUE(window->changed());
    EXPECT_EQ(form->messages.last(),
              QStringLiteral("The table is populated with the default material settings"));

    // The answer is scripted before the click, because the question is asked during the click.
    prompter.answer(PromptButton::Cancel);
    window->btnClose->click();
    // If Cancel had let the window close, its deferred deletion would run here and clear the
    // global.
    settle();
    ASSERT_EQ(frmMaterialsParam, window);
    EXPECT_TRUE(window->isVisible());
    const auto& question = prompter.asked().last();
    EXPECT_EQ(question.text, QStringLiteral("Parameters was changed. Save parameters to device?"));
    EXPECT_EQ(question.buttons,
              (QList<PromptButton>{PromptButton::Yes, PromptButton::No, PromptButton::Cancel}));
    EXPECT_EQ(question.defaultButton, PromptButton::No);
    // The menu must reuse the window that Cancel kept.
    EXPECT_EQ(open(), window);

    // No closes without saving; after the deletes are delivered the global is cleared and no
    // window remains.
    prompter.answer(PromptButton::No);
    window->btnClose->click();
    settle();
    EXPECT_EQ(frmMaterialsParam, nullptr);
    EXPECT_TRUE(form->findChildren<TfrmMaterialsParam*>().isEmpty());

    // A window without changes closes without asking.
    const int asked = int(prompter.asked().size());
    open()->btnClose->click();
    settle();
    EXPECT_EQ(frmMaterialsParam, nullptr);
    EXPECT_EQ(prompter.asked().size(), asked);
}

TEST_F(MaterialsWindowTest, FileLoadObtainsWithoutChanging) {
    start();
    MaterialParam block = DefaultMaterialParam(0);
    // Material 3's A1 is changed, so it appears in grid row 3, column 2.
    block.coefficients[2][1] = 2.5f;
    MaterialParamUpdateCrcs(block);
    const QString path = dir.file(QStringLiteral("m.bin"));
    ASSERT_TRUE(WriteMaterialFile(path, block));
    TfrmMaterialsParam* window = open();
    prompter.answerFile(path);
    window->btnFromFile->click();
    // A file load makes the table obtained without counting as a change, so closing would not ask.
    EXPECT_FALSE(window->notObtained());
    EXPECT_FALSE(window->changed());
    EXPECT_EQ(window->StringGrid1->item(3, 2)->text(), QStringLiteral("2.500e+00"));
    // The names come from the loaded block's own text, not the window's English language.
    EXPECT_EQ(window->StringGrid1->item(1, 0)->text(), QStringLiteral("Бетон тяжелый"));
}

// Positions saved off the screen are pulled back; the place is saved at closing.
TEST_F(MaterialsWindowTest, PositionIsClampedAndSaved) {
    // Stored coordinates far beyond any screen must be pulled back when the window opens.
    start({{QStringLiteral("Left"), QStringLiteral("100000")},
           {QStringLiteral("Top"), QStringLiteral("100000")}});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TfrmMaterialsParam* window = open();
    // The right edge is placed on the screen's last column: for a screen right of 1919 and a width
    // of 339, x is 1581.
    EXPECT_EQ(window->x(), screen.right() + 1 - window->width());
    // Vertically the window is pulled back a further 25 pixels above the screen's bottom.
    EXPECT_EQ(window->y(), screen.bottom() + 1 - window->height() - 25);
    window->move(40, 30);
    // Closing saves the place; settling lets the window finish its deletion before the ini is
    // read.
    window->close();
    settle();
    IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("frmMaterialParam"), QStringLiteral("Left"), -1), 40);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("frmMaterialParam"), QStringLiteral("Top"), -1), 30);
}

} // namespace
