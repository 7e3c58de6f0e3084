#pragma once
// The device screen window: reads the instrument's display through the exchange thread, shows it
// as a framed picture in two colours at normal or double size, saves it as a bitmap in the program
// folder and puts it on the clipboard. Modeless and single (see TForm1::ActionScreenshotExecute).
#include "device/USBThread.h"
#include "screen/ScreenImage.h"

#include <QImage>
#include <QWidget>
#include <functional>

class Prompter;
class StatusSink;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class TfrmScreenshot : public QWidget {
    Q_OBJECT
public:
    // Runs one screen request of the exchange thread into the buffer and waits for its end with the
    // event loop running.
    using ScreenReader = std::function<DeviceOutcome(ScreenBuffer&)>;

    TfrmScreenshot(QWidget* owner, Prompter& prompter, StatusSink& status, ScreenReader reader);
    ~TfrmScreenshot() override;

    // Texts and options from the settings, then the first read of the display.
    void FormCreate();

    void BtnGetPictureClick();
    void CheckBoxDoubleClick();
    void CheckBoxAutoIncClick();
    void btnDeleteClick();
    void BtnPenColorClick();
    void BtnBackgroundColorClick();
    void BtnCloseClick();

    void RenderScreenImage();
    void ShowScreenFileName(const QString& path);

    bool reading() const { return reading_; }
    bool hasPicture() const { return hasPicture_; }
    const ScreenPixels& screenPixels() const { return pixels_; }
    // The picture drawn last (the current image's content).
    const QImage& picture() const { return picture_; }
    const ScreenshotOptions& options() const { return options_; }

    QLabel* DeviceScreenShot128x64Image = nullptr;
    QLabel* DeviceScreenShot2x128x64Image = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* lblFileName = nullptr;
    QCheckBox* CheckBoxDouble = nullptr;
    QCheckBox* CheckBoxAutoInc = nullptr;
    QPushButton* BtnGetPicture = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* BtnPenColor = nullptr;
    QPushButton* BtnBackgroundColor = nullptr;
    QPushButton* BtnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override; // FormActivate

private:
    void layoutForSize();
    QLabel* currentImage() const;
    void writeSetting(const QString& key, int value);
    void chooseColor(uint32_t& color, const char* key);

    Prompter& prompter_;
    StatusSink& status_;
    ScreenReader reader_;
    ScreenBuffer buffer_;
    ScreenPixels pixels_;
    ScreenshotOptions options_;
    QImage picture_;
    bool hasPicture_ = false;
    bool reading_ = false;
    bool ScreenWindowInitializing = false;
};
