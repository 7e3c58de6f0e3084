// The device screen window on a scripted reader: replies of every announced length, failures,
// sizes, colours, the counter in the file name, deleting the pictures and closing while a read waits.
#include "app/ScreenshotWindow.h"
#include "core/Messages.h"
#include "screen/ScreenMessages.h"
#include "settings/SettingsIni.h"
#include "support/RecordingStatusSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDirs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages. It sits outside the
// anonymous namespace so that lookup through QString's own namespace finds it.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One scripted answer of the instrument: the outcome, the length it announces and the bytes on
// offer.
struct Reply {
    DeviceOutcome outcome = DeviceOutcome::Done;
    int32_t length = kScreenBufferSize;
    std::vector<uint8_t> bytes; // copied up to min(length, 1024), as the exchange does
};

class ScreenshotWindowTest : public testing::Test {
protected:
    // The window reads its settings through the global SettingsIni, here an ini file in a
    // temporary program folder. LanguageIndex 1 gives the English texts the tests compare against.
    void SetUp() override {
        LanguageIndex = 1;
        ini = std::make_unique<IniSettings>(dir.file(QStringLiteral("TalvoSB7.ini")));
        SettingsIni = ini.get();
    }
    // The window is deleted before the ini it uses is released. Deleting through a QPointer that
    // is already empty deletes a null pointer, which does nothing.
    void TearDown() override {
        delete window.data();
        SettingsIni = nullptr;
    }

    // Opens the window; it reads at once (the first reply of the script).
    void open() {
        // The reader lambda plays the device exchange: each call consumes the next scripted reply,
        // and a call with none left fails the test.
        window = new TfrmScreenshot(nullptr, prompter, status, [this](ScreenBuffer& buffer) {
            ++reads;
            if (replies.empty()) {
                ADD_FAILURE() << "unexpected read";
                return DeviceOutcome::Failed;
            }
            Reply r = replies.front();
            replies.pop_front();
            // onRead runs while the window is inside its read, before the buffer is filled, so a
            // test can inspect the window mid-read.
            if (onRead)
                onRead();
            // The announced length is passed on unclamped, so the window sees 0 or 2000 as sent;
            // only the copy is limited to the buffer size and to the bytes supplied.
            buffer.length = r.length;
            const size_t n = size_t(std::clamp<int32_t>(r.length, 0, kScreenBufferSize));
            for (size_t i = 0; i < n && i < r.bytes.size(); ++i)
                buffer.image[i] = r.bytes[i];
            return r.outcome;
        });
        window->show();
        // FormCreate performs the first read, so open() consumes one reply.
        window->FormCreate();
    }

    static Reply full(uint8_t value) {
        return {DeviceOutcome::Done, kScreenBufferSize, std::vector<uint8_t>(1024, value)};
    }

    QString file(const char* name) const { return dir.file(QLatin1String(name)); }

    TempProgramDir dir;
    std::unique_ptr<IniSettings> ini;
    ScriptedPrompter prompter;
    RecordingStatusSink status;
    std::deque<Reply> replies;
    std::function<void()> onRead;
    int reads = 0;
    // QPointer empties itself when the window is deleted, including by deferred delete, which the
    // closing test relies on.
    QPointer<TfrmScreenshot> window;
};

TEST_F(ScreenshotWindowTest, RepliesOfEveryLength) {
    struct Case {
        const char* name;
        Reply reply;
        bool picture;       // a new picture is drawn and saved
        int inkInsideFrame; // ink cells of the display part
    };
    // A length of 0 gives no picture even though bytes are offered. One byte of 0xFF inks one
    // column of 8 cells. 2000 bytes of 0x01 are cut to 1024, inking the top row of each of the 8
    // bands, 128 × 8 cells.
    const Case cases[] = {
        {"0 bytes", {DeviceOutcome::Done, 0, std::vector<uint8_t>(1024, 0xFF)}, false, 0},
        {"1 byte", {DeviceOutcome::Done, 1, std::vector<uint8_t>(1024, 0xFF)}, true, 8},
        {"1024 bytes", full(0xFF), true, 128 * 64},
        {"2000 bytes", {DeviceOutcome::Done, 2000, std::vector<uint8_t>(2000, 0x01)}, true, 128 * 8},
        {"failed", {DeviceOutcome::Failed, 0, {}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the file first makes its existence depend on this case alone.
        QFile::remove(file("Screenshot.bmp"));
        replies = {c.reply};
        open();
        EXPECT_EQ(window->hasPicture(), c.picture);
        EXPECT_EQ(QFileInfo::exists(file("Screenshot.bmp")), c.picture);
        EXPECT_TRUE(window->BtnGetPicture->isEnabled());
        EXPECT_TRUE(window->BtnClose->isEnabled());
        // The colour buttons appear only once a picture exists.
        EXPECT_EQ(window->BtnPenColor->isVisibleTo(window), c.picture);
        int ink = 0;
        // Counts ink over the 128 × 64 display cells, x from 2 to 129 and y from 2 to 65.
        for (int y = 2; y < 66; ++y)
            for (int x = 2; x < 130; ++x)
                ink += window->screenPixels().at(x, y);
        EXPECT_EQ(ink, c.inkInsideFrame);
        EXPECT_EQ(status.generalMessages().first(),
                  QStringLiteral("Reading the image of the display screen"));
        if (c.reply.outcome == DeviceOutcome::Done && !c.picture) {
            // Nothing came: the status line says so instead of "Reading ..." staying.
            EXPECT_EQ(status.generalMessages().last(),
                      QStringLiteral("The instrument sent no image of its screen"));
        }
        if (c.picture) {
            EXPECT_EQ(status.generalMessages().last(),
                      QStringLiteral(
                          "The image display device is read to file \"Screenshot.bmp\" and to clipboard"));
            // The saved BMP and the clipboard image must both equal the window's picture after
            // conversion to RGB32.
            EXPECT_EQ(QImage(file("Screenshot.bmp")),
                      window->picture().convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                      window->picture().convertToFormat(QImage::Format_RGB32));
        }
        // Each case opens a fresh window, so the status calls recorded for the previous one are
        // cleared.
        delete window.data();
        status.calls.clear();
    }
}

TEST_F(ScreenshotWindowTest, ShortReplyAfterAFullOneShowsBackground) {
    // A full 0xFF screen, then a 1-byte reply of 0x01. Only (2, 2) stays ink, so the part not sent
    // is cleared to background rather than kept from the earlier picture.
    replies = {full(0xFF), {DeviceOutcome::Done, 1, {0x01}}};
    open();
    window->BtnGetPicture->click();
    EXPECT_EQ(window->screenPixels().at(2, 2), 1);
    EXPECT_EQ(window->screenPixels().at(2, 3), 0);
    EXPECT_EQ(window->screenPixels().at(3, 2), 0); // byte 1 was not sent
    // A reply of nothing keeps the last picture.
    replies = {{DeviceOutcome::Done, 0, {}}};
    window->BtnGetPicture->click();
    EXPECT_EQ(window->screenPixels().at(2, 2), 1);
}

TEST_F(ScreenshotWindowTest, DoubleSizeLayoutAndSetting) {
    replies = {full(0x00), full(0x01)};
    open();
    // The layout at normal size is checked against fixed pixel values.
    EXPECT_EQ(window->size(), QSize(190, 270));
    EXPECT_EQ(window->BtnClose->y(), 68 + 36 + 16 + 24 + 32 + 32 + 32);
    window->CheckBoxDouble->click(); // writes the setting and reads again
    // The count covers the opening read and the one the checkbox triggers.
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("Screenshot"), QStringLiteral("Double"), false));
    EXPECT_EQ(window->size(), QSize(318, 350));
    EXPECT_TRUE(window->DeviceScreenShot2x128x64Image->isVisibleTo(window));
    EXPECT_FALSE(window->DeviceScreenShot128x64Image->isVisibleTo(window));
    EXPECT_EQ(window->picture().size(), QSize(264, 136));
    EXPECT_EQ(QImage(file("Screenshot.bmp")).size(), QSize(264, 136));
    // The checkbox sits 36 pixels below the 136-pixel double-size picture.
    EXPECT_EQ(window->CheckBoxDouble->y(), 136 + 36);
    // The two colour buttons stand 5 pixels either side of the centre line, 318 / 2 = 159.
    EXPECT_EQ(window->BtnPenColor->x(), 318 / 2 - window->BtnPenColor->width() - 5);
    EXPECT_EQ(window->BtnBackgroundColor->x(), 318 / 2 + 5);

    // The next window starts at double size without writing the setting.
    delete window.data();
    replies = {full(0x00)};
    open();
    EXPECT_TRUE(window->CheckBoxDouble->isChecked());
    // The count going from 2 to 3 shows that setting the checkbox from the stored value does not
    // trigger the extra read a click does.
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(window->size(), QSize(318, 350));
}

TEST_F(ScreenshotWindowTest, CounterInFileNameAndColours) {
    // 0x0000FF in 0x00BBGGRR order is red; the stored pen colour is used from the first picture
    // on, as frame pixel (0, 0) shows.
    ASSERT_TRUE(ini->WriteInteger(QStringLiteral("Screenshot"), QStringLiteral("PenColor"), 0x0000FF)); // red
    replies = {full(0x00)};
    open();
    EXPECT_EQ(window->picture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_TRUE(QFileInfo::exists(file("Screenshot.bmp")));
    // From here on each save takes the next free numbered name instead of Screenshot.bmp.
    window->CheckBoxAutoInc->click();
    EXPECT_TRUE(ini->ReadBool(QStringLiteral("Screenshot"), QStringLiteral("AutoInc"), false));

    // Confirmed: the picture is drawn anew into the next numbered file and the colour stored.
    prompter.answerColor(0x00FF0000); // blue
    // The prompter answers with blue, 0x00FF0000 in 0x00BBGGRR order.
    window->BtnBackgroundColor->click();
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked().at(0).kind, ScriptedPrompter::Asked::Color);
    // The dialog opens on the current background colour, 0 here.
    EXPECT_EQ(prompter.asked().at(0).color, 0u);
    // The redrawn picture goes to the first numbered file, with ring pixel (1, 1) in blue.
    EXPECT_EQ(QImage(file("Screenshot000000.bmp")).pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Screenshot"), QStringLiteral("BackgroundColor"), -1),
              0xFF0000);
    // Cancelled: drawn again all the same, the colour kept.
    prompter.answerColor(-1);
    window->BtnPenColor->click();
    EXPECT_EQ(QImage(file("Screenshot000001.bmp")).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("Screenshot"), QStringLiteral("PenColor"), -1), 0x0000FF);
    // The label's tooltip holds the full path with native separators.
    EXPECT_EQ(window->lblFileName->toolTip(), QDir::toNativeSeparators(file("Screenshot000001.bmp")));
    EXPECT_EQ(
        status.generalMessages().last(),
        QStringLiteral("The image display device is read to file \"Screenshot000001.bmp\" and to clipboard"));
}

TEST_F(ScreenshotWindowTest, LongFolderIsShortenedInTheLabel) {
    replies = {full(0x00)};
    open();
    const QString path =
        QStringLiteral("/a/very/long/folder/name/that/cannot/fit/in/the/window/Screenshot.bmp");
    // The path is too long to fit, so the label keeps 9 leading characters and " ...", and from
    // index 13 on it is an ending of the path.
    window->ShowScreenFileName(path);
    const QString label = window->lblFileName->text();
    EXPECT_TRUE(label.startsWith(path.left(9) + QStringLiteral(" ..."))) << label.toStdString();
    EXPECT_TRUE(path.endsWith(label.mid(13)));
    // The label must fit the window width less 6 pixels, measured with the label's own font.
    EXPECT_LE(window->lblFileName->fontMetrics().horizontalAdvance(label), window->width() - 6);
    EXPECT_EQ(window->lblFileName->toolTip(), path);
}

TEST_F(ScreenshotWindowTest, DeletingPictures) {
    replies = {{DeviceOutcome::Done, 0, {}}};
    open();
    // No picture file: nothing asked.
    window->btnDelete->click();
    EXPECT_TRUE(prompter.asked().isEmpty());

    // Two of the window's own pictures, plus one other .bmp file that must survive.
    writeFileBytes(file("Screenshot.bmp"), "x");
    writeFileBytes(file("Screenshot000007.bmp"), "x");
    writeFileBytes(file("Keep.bmp"), "x");
    prompter.answer(PromptButton::No);
    window->btnDelete->click();
    ASSERT_EQ(prompter.asked().size(), 1);
    EXPECT_EQ(prompter.asked().at(0).text, QStringLiteral("Delete screenshot(s)?"));
    // The question offers Yes and No, with No as the default.
    EXPECT_EQ(prompter.asked().at(0).buttons, (QList<PromptButton>{PromptButton::Yes, PromptButton::No}));
    EXPECT_EQ(prompter.asked().at(0).defaultButton, PromptButton::No);
    EXPECT_TRUE(QFileInfo::exists(file("Screenshot.bmp")));

    prompter.answer(PromptButton::Yes);
    window->btnDelete->click();
    EXPECT_FALSE(QFileInfo::exists(file("Screenshot.bmp")));
    EXPECT_FALSE(QFileInfo::exists(file("Screenshot000007.bmp")));
    EXPECT_TRUE(QFileInfo::exists(file("Keep.bmp")));
    EXPECT_EQ(status.generalMessages().last(), QStringLiteral("The screenshot files have been deleted"));
    // The file name label is cleared along with the files.
    EXPECT_TRUE(window->lblFileName->text().isEmpty());
}

TEST_F(ScreenshotWindowTest, StaysOpenWhileAReadWaits) {
    replies = {full(0x00), full(0x01)};
    open();
    bool closedDuringRead = true;
    bool buttonsDisabled = false;
    // Inspected mid-read: both buttons must be disabled and close() must be refused. processEvents
    // lets any queued close or delete run, and that must not destroy the window.
    onRead = [&] {
        buttonsDisabled = !window->BtnGetPicture->isEnabled() && !window->BtnClose->isEnabled();
        closedDuringRead = window->close();
        QCoreApplication::processEvents();
    };
    window->BtnGetPicture->click();
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_FALSE(closedDuringRead);
    // The window survived and applied the read's data: full(0x01) sets cell (2, 2).
    ASSERT_TRUE(window);
    EXPECT_EQ(window->screenPixels().at(2, 2), 1);
    onRead = nullptr;
    window->BtnClose->click();
    // Closing after the read schedules the window's deletion; flushing deferred deletes must
    // destroy it, which empties the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(ScreenshotWindowTest, EnglishAndRussianTexts) {
    LanguageIndex = 0;
    replies = {{DeviceOutcome::Done, 0, {}}};
    open();
    // LanguageIndex 0 gives the Russian texts, which are read when the window is built.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Экран прибора"));
    EXPECT_EQ(window->CheckBoxAutoInc->text(), QStringLiteral("Счетчик в имени файла"));
    // Restored for any test that follows in the same process.
    LanguageIndex = 1;
}

} // namespace
