// The materials window on the main window (offscreen) against the simulated instrument: reads and
// writes through the exchange thread and the simulator's material table.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "app/MaterialsWindow.h"
#include "app/NotingForm.h"
#include "device/USBThread.h"
#include "materials/MaterialFile.h"
#include "settings/SettingsIni.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray bytesOf(const MaterialParam& block) {
    return QByteArray(reinterpret_cast<const char*>(&block), int(sizeof block));
}

class WindowMaterials : public testing::Test {
protected:
    void TearDown() override {
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool waitIdle() {
        return waitFor([this] { return form->deviceState() == DeviceStates::Idle; });
    }
    TfrmMaterialsParam* start(const QString& scenario) {
        sim.writeScenario(scenario);
        form = std::make_unique<NotingForm>(prompter);
        form->setProgramDir(dir.path());
        form->setProcessExit([](int) {});
        form->setDeviceTimings(kFastDeviceTimings);
        form->FormCreate();
        form->show();
        EXPECT_TRUE(waitIdle());
        form->ActionMaterialParamEdit->trigger();
        form->messages.clear();
        return frmMaterialsParam;
    }
    // Clicks a button of the window; false when the request did not end by itself.
    bool click(QPushButton* button) {
        bool hung = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            hung = true;
            form->CloseMyEvents();
        });
        watchdog.start(30000);
        button->click();
        return !hung && waitIdle();
    }

    TempProgramDir dir;
    SimulatedInstrument sim{dir};
    ScriptedPrompter prompter;
    std::unique_ptr<NotingForm> form;
};

const QString kTable =
    QStringLiteral("[materials]\nmaterial1 = Бетон М300; 1.2345678; 0.98765432; -0.00012345\n"
                   "material4 = Абвгдежзийклмнопрсту; 3; 2; 1\n");

// Read, write back untouched (the very bytes), edit one material, write, read back.
TEST_F(WindowMaterials, ReadEditWriteReadBack) {
    TfrmMaterialsParam* window = start(kTable);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(form->messages,
              (QStringList{QStringLiteral("Reading material parameters from the instrument"),
                           QStringLiteral("The device clock is set"),
                           QStringLiteral("Material parameters are read from the instrument")}));
    EXPECT_FALSE(window->notObtained());
    EXPECT_FALSE(window->changed());
    EXPECT_EQ(window->StringGrid1->item(1, 0)->text(), QStringLiteral("Бетон М300"));
    EXPECT_EQ(window->StringGrid1->item(1, 1)->text(), QStringLiteral("1.235e+00"));
    EXPECT_EQ(window->StringGrid1->item(4, 0)->text(), QStringLiteral("Абвгдежзийклмнопрсту")); // 20 in full
    const QByteArray read = bytesOf(MaterialParamBlock);

    ASSERT_TRUE(click(window->btnToDevice));
    EXPECT_EQ(form->messages.last(), QStringLiteral("Material parameters are stored in the instrument"));
    EXPECT_EQ(bytesOf(MaterialParamBlock), read);
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(bytesOf(MaterialParamBlock), read);

    window->StringGrid1->item(5, 0)->setText(QStringLiteral("Кирпич"));
    window->StringGrid1->item(5, 2)->setText(QStringLiteral("2.5"));
    EXPECT_TRUE(window->changed());
    ASSERT_TRUE(click(window->btnToDevice));
    EXPECT_FALSE(window->changed());
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(window->StringGrid1->item(5, 0)->text(), QStringLiteral("Кирпич"));
    EXPECT_EQ(window->StringGrid1->item(5, 2)->text(), QStringLiteral("2.500e+00"));
    EXPECT_EQ(bytesOf(MaterialParamBlock).left(4 * 21), read.left(4 * 21)); // materials 1..4 as they were
    EXPECT_EQ(MaterialParamBlock.coefficients[0][0], 1.2345678f);
}

// A refused write and a reply of another length end the wait as failures; the window goes on.
TEST_F(WindowMaterials, FailuresEndTheWait) {
    TfrmMaterialsParam* window = start(QStringLiteral("[device]\nwrite_ack = 0x00\n") + kTable);
    ASSERT_TRUE(click(window->btnFromDevice));
    window->StringGrid1->item(3, 0)->setText(QStringLiteral("X"));
    form->messages.clear();
    ASSERT_TRUE(click(window->btnToDevice)) << "the refused write did not end";
    EXPECT_EQ(form->messages, (QStringList{QStringLiteral("Write material parameters to the instrument"),
                                           QStringLiteral("Exchange with the device failed")}));
    EXPECT_TRUE(window->changed()); // the instrument does not hold the table
    EXPECT_FALSE(form->deviceRequestRunning());

    // Close -> Yes with a write that fails: the window stays open and changed, the reason shown.
    prompter.answer(PromptButton::Yes);
    form->messages.clear();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitIdle());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frmMaterialsParam, window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->changed());
    EXPECT_EQ(form->messages.last(), QStringLiteral("Exchange with the device failed"));

    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = start(QStringLiteral("[materials]\nlength = 200\n"));
    ASSERT_TRUE(click(window->btnFromDevice)) << "the failed read did not end";
    EXPECT_TRUE(window->notObtained());
    EXPECT_TRUE(window->StringGrid1->item(1, 0)->text().isEmpty());
    EXPECT_TRUE(form->messages.last().startsWith(QStringLiteral("Exchange with the device failed")));
}

// Close -> Yes while another exchange (the screen window's read) runs: the write cannot start, so
// the window stays open and changed and says why.
TEST_F(WindowMaterials, CloseDuringAnotherExchangeStaysOpen) {
    TfrmMaterialsParam* window = start(kTable);
    ASSERT_TRUE(click(window->btnFromDevice));
    window->StringGrid1->item(3, 0)->setText(QStringLiteral("X"));
    ASSERT_TRUE(window->changed());
    form->messages.clear();
    bool closed = true;
    bool tried = false;
    QTimer during;
    during.setInterval(1);
    QObject::connect(&during, &QTimer::timeout, form.get(), [&] {
        if (!form->deviceRequestRunning())
            return;
        during.stop();
        tried = true;
        prompter.answer(PromptButton::Yes);
        closed = window->close();
    });
    during.start();
    form->ActionScreenshot->trigger(); // reads the display at once
    during.stop();
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(tried);
    EXPECT_FALSE(closed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frmMaterialsParam, window);
    EXPECT_TRUE(window->changed());
    EXPECT_TRUE(form->messages.contains(
        QStringLiteral("Another exchange with the instrument is running; try again when it ends")))
        << form->messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->messages.contains(QStringLiteral("Write material parameters to the instrument")));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// A file whose checksums do not match is shown after a warning, and goes to the instrument only
// when the user says so (with fresh checksums then).
TEST_F(WindowMaterials, DamagedFileAsksBeforeSending) {
    TfrmMaterialsParam* window = start(kTable);
    ASSERT_TRUE(click(window->btnFromDevice));
    MaterialParam damaged = MaterialParamBlock;
    damaged.coefficients[2][0] = 42.0f; // the coefficients CRC is left as it was
    const QString path = dir.file(QStringLiteral("damaged.bin"));
    ASSERT_TRUE(WriteMaterialFile(path, damaged));

    prompter.answerFile(path).answer(PromptButton::Ok);
    window->btnFromFile->click();
    ASSERT_EQ(prompter.asked().size(), 2);
    EXPECT_TRUE(prompter.asked().at(1).text.startsWith(
        QStringLiteral("This file contains invalid data: the checksum of the coefficients does not match.")));
    EXPECT_TRUE(window->fileDamage().coefficients);
    EXPECT_FALSE(window->fileDamage().names);
    EXPECT_EQ(window->StringGrid1->item(3, 1)->text(), QStringLiteral("4.200e+01"));

    // No (the default): nothing is sent.
    prompter.answer(PromptButton::No);
    form->messages.clear();
    ASSERT_TRUE(click(window->btnToDevice));
    ASSERT_EQ(prompter.asked().size(), 3);
    const auto& question = prompter.asked().last();
    EXPECT_EQ(question.text,
              QStringLiteral("This file contains invalid data: the checksum of the coefficients does "
                             "not match.\nWrite this table to the instrument all the same?"));
    EXPECT_EQ(question.buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
    EXPECT_EQ(question.defaultButton, PromptButton::No);
    EXPECT_EQ(form->messages,
              QStringList{QStringLiteral("Material parameters are not written to the instrument")});
    EXPECT_EQ(bytesOf(MaterialParamBlock), bytesOf(damaged)); // not rebuilt, not sent

    // Yes: sent with fresh checksums; the question is not asked again for the same table.
    prompter.answer(PromptButton::Yes);
    ASSERT_TRUE(click(window->btnToDevice));
    EXPECT_EQ(form->messages.last(), QStringLiteral("Material parameters are stored in the instrument"));
    EXPECT_FALSE(window->fileDamage().any());
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(window->StringGrid1->item(3, 1)->text(), QStringLiteral("4.200e+01"));
    EXPECT_FALSE(CheckMaterialParamCrcs(MaterialParamBlock).any());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

// A coefficient that cannot be read is marked and named, and neither the instrument nor a file
// gets the table (it would hold the column's default) until it is corrected; Close -> Yes keeps
// the window open.
TEST_F(WindowMaterials, UnreadableCoefficientIsNeverWritten) {
    TfrmMaterialsParam* window = start(kTable);
    ASSERT_TRUE(click(window->btnFromDevice));
    const QByteArray instrument = bytesOf(MaterialParamBlock);
    QTableWidgetItem* cell = window->StringGrid1->item(5, 2); // A1 of material 5
    for (const char* typed : {"abc", "1,5", "1e400", "", "2.5 kN"}) {
        SCOPED_TRACE(typed);
        cell->setText(QString::fromUtf8(typed));
        EXPECT_EQ(cell->toolTip(), QStringLiteral("Cannot be read as a number"));
        EXPECT_NE(cell->background(), window->StringGrid1->item(5, 1)->background());

        const QString box = QStringLiteral("These values cannot be read as numbers:\nA1 of material 5: \"") +
                            QString::fromUtf8(typed) +
                            QStringLiteral("\"\nCorrect the marked cells: the table was not written.");
        prompter.answer(PromptButton::Ok).answer(PromptButton::Ok);
        form->messages.clear();
        ASSERT_TRUE(click(window->btnToDevice));
        EXPECT_EQ(prompter.asked().last().text, box);
        EXPECT_EQ(form->messages,
                  QStringList{QStringLiteral("Material parameters are not written to the instrument")});
        window->btnToFile->click(); // refused before the save dialog
        EXPECT_EQ(prompter.asked().last().kind, ScriptedPrompter::Asked::MessageBox);
        EXPECT_EQ(prompter.asked().last().text, box);
        EXPECT_TRUE(prompter.allAnswersUsed());
        EXPECT_TRUE(window->changed());
    }
    // Close -> Yes: refused the same way, the window stays.
    prompter.answer(PromptButton::Yes).answer(PromptButton::Ok);
    EXPECT_FALSE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(frmMaterialsParam, window);
    EXPECT_TRUE(window->changed());
    EXPECT_TRUE(prompter.allAnswersUsed());
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(bytesOf(MaterialParamBlock), instrument); // nothing reached the instrument

    // Corrected, the mark goes and the table is written.
    window->StringGrid1->item(5, 2)->setText(QStringLiteral("2,5"));
    window->StringGrid1->item(5, 2)->setText(QStringLiteral("2.5"));
    EXPECT_TRUE(window->StringGrid1->item(5, 2)->toolTip().isEmpty());
    ASSERT_TRUE(click(window->btnToDevice));
    EXPECT_EQ(form->messages.last(), QStringLiteral("Material parameters are stored in the instrument"));
    ASSERT_TRUE(click(window->btnFromDevice));
    EXPECT_EQ(window->StringGrid1->item(5, 2)->text(), QStringLiteral("2.500e+00"));
}

} // namespace
