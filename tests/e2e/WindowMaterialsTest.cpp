// The materials window on the main window (offscreen) against the simulated instrument: reads and
// writes through the exchange thread and the simulator's material table.
#include "SimulatedInstrument.h"
#include "app/FormMain.h"
#include "app/MaterialsWindow.h"
#include "app/NotingForm.h"
#include "device/USBThread.h"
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
    static bool waitIdle() {
        return waitFor([] { return DeviceState == DeviceStates::Idle; });
    }
    TfrmMaterialsParam* start(const QString& scenario) {
        sim.writeScenario(scenario);
        DeviceState = 0;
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

    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = start(QStringLiteral("[materials]\nlength = 200\n"));
    ASSERT_TRUE(click(window->btnFromDevice)) << "the failed read did not end";
    EXPECT_TRUE(window->notObtained());
    EXPECT_TRUE(window->StringGrid1->item(1, 0)->text().isEmpty());
    EXPECT_TRUE(form->messages.last().startsWith(QStringLiteral("Exchange with the device failed")));
}

} // namespace
