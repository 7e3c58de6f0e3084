/*
 * Builds a fixed-size window that asks a reader callback to fill a screen buffer, turns the buffer
 * into pixels and a two-colour picture, shows it at normal or double size, saves it to a file in
 * the user data folder and copies it to the clipboard. The constructor only creates and wires the
 * widgets; FormCreate must follow to set texts, load options, lay out the window and make the
 * first read. BtnGetPictureClick drives each read and hands a result with data to
 * RenderScreenImage, which draws, saves and shows the path through ShowScreenFileName. options_ is
 * shared state: the check boxes and colour buttons change it and write it to the settings, while
 * layout, drawing and file naming read it.
 */
#include "app/ScreenshotWindow.h"

#include "core/ControlText.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "core/UserFolders.h"
#include "screen/ScreenMessages.h"
#include "screen/ScreenPicture.h"
#include "settings/SettingsIni.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {
// Top-left corner of both image labels and of the bevel around them; layoutForSize places
// everything else from the image height below it.
constexpr int kImageLeft = 24;
constexpr int kImageTop = 8;
// Shared by the three full-width buttons; the colour buttons keep this height but are narrower, so
// two fit on one row.
constexpr int kScreenButtonWidth = 186;
constexpr int kScreenButtonHeight = 25;
constexpr int kColorButtonWidth = 80;
// Check boxes get this height and the width of their size hint once their texts are set in
// FormCreate.
constexpr int kCheckBoxHeight = 17;
} // namespace

// The flags give a fixed-size window with a title bar and a close button; the reader is moved in
// and only called from BtnGetPictureClick.
TfrmScreenshot::TfrmScreenshot(QWidget* owner, Prompter& prompter, StatusSink& status, ScreenReader reader)
    : QWidget(owner, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      prompter_(prompter), status_(status), reader_(std::move(reader)) {
    setObjectName(QStringLiteral("frmScreenshot"));
    // An accepted close deletes the window, so a read that runs the event loop may outlive it; see
    // the guard in BtnGetPictureClick.
    setAttribute(Qt::WA_DeleteOnClose);
    // The small dialog font the window's layout is measured for.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Both image labels sit at the same origin and only one is visible at a time, chosen by
    // options_.doubleSize; the second is twice as wide and twice as high.
    DeviceScreenShot128x64Image = new QLabel(this);
    DeviceScreenShot128x64Image->setGeometry(kImageLeft, kImageTop, kScreenPixelsWidth, kScreenPixelsHeight);
    DeviceScreenShot2x128x64Image = new QLabel(this);
    DeviceScreenShot2x128x64Image->setGeometry(kImageLeft, kImageTop, 2 * kScreenPixelsWidth,
                                               2 * kScreenPixelsHeight);
    // The label shows a shortened path while its tool tip keeps the path, which layoutForSize
    // reads back to fit it to a new width.
    lblFileName = new QLabel(this);
    lblFileName->setTextFormat(Qt::PlainText);
    QFont small = lblFileName->font();
    small.setPixelSize(7);
    lblFileName->setFont(small);

    CheckBoxDouble = new QCheckBox(this);
    CheckBoxAutoInc = new QCheckBox(this);
    BtnGetPicture = new QPushButton(this);
    btnDelete = new QPushButton(this);
    BtnClose = new QPushButton(this);
    for (QPushButton* b : {BtnGetPicture, btnDelete, BtnClose})
        b->resize(kScreenButtonWidth, kScreenButtonHeight);
    BtnPenColor = new QPushButton(this);
    BtnBackgroundColor = new QPushButton(this);
    for (QPushButton* b : {BtnPenColor, BtnBackgroundColor}) {
        b->resize(kColorButtonWidth, kScreenButtonHeight);
        b->hide(); // shown with the first picture
    }

    // The check boxes also fire when FormCreate sets them from the settings; their slots ignore
    // that through ScreenWindowInitializing.
    connect(BtnGetPicture, &QPushButton::clicked, this, &TfrmScreenshot::BtnGetPictureClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmScreenshot::btnDeleteClick);
    connect(BtnPenColor, &QPushButton::clicked, this, &TfrmScreenshot::BtnPenColorClick);
    connect(BtnBackgroundColor, &QPushButton::clicked, this, &TfrmScreenshot::BtnBackgroundColorClick);
    connect(BtnClose, &QPushButton::clicked, this, &TfrmScreenshot::BtnCloseClick);
    connect(CheckBoxDouble, &QCheckBox::toggled, this, &TfrmScreenshot::CheckBoxDoubleClick);
    connect(CheckBoxAutoInc, &QCheckBox::toggled, this, &TfrmScreenshot::CheckBoxAutoIncClick);
}

TfrmScreenshot::~TfrmScreenshot() = default;

void TfrmScreenshot::FormCreate() {
    // Held true until the first read ends, so the setChecked calls below neither write settings
    // nor start extra reads.
    ScreenWindowInitializing = true;
    setWindowTitle(Msg(ScreenMsg::Caption));
    BtnGetPicture->setText(Msg(ScreenMsg::GetPicture));
    btnDelete->setText(Msg(ScreenMsg::Delete));
    BtnPenColor->setText(Msg(ScreenMsg::PenColor));
    BtnBackgroundColor->setText(Msg(ScreenMsg::BackgroundColor));
    BtnClose->setText(Msg(ScreenMsg::Close));
    CheckBoxDouble->setText(Msg(ScreenMsg::Double));
    CheckBoxAutoInc->setText(Msg(ScreenMsg::AutoInc));
    // Sized after the texts are set so translated texts fit; layoutForSize centres them with this
    // width.
    for (QCheckBox* box : {CheckBoxDouble, CheckBoxAutoInc})
        box->resize(box->sizeHint().width(), kCheckBoxHeight);

    options_ = LoadScreenshotOptions(SettingsIni);
    CheckBoxDouble->setChecked(options_.doubleSize);
    CheckBoxAutoInc->setChecked(options_.autoInc);
    // Must come before centring: setFixedSize decides the width and height used below.
    layoutForSize();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->frameGeometry();
        // For an owner frame of 800x600 at (100,100) the centre is (499,399), so a 190x270 window
        // moves to (404,264).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }

    BtnGetPictureClick();
    ScreenWindowInitializing = false;
}

QLabel* TfrmScreenshot::currentImage() const {
    return options_.doubleSize ? DeviceScreenShot2x128x64Image : DeviceScreenShot128x64Image;
}

// Vertical offsets run from the image height h: name at h+10, check boxes at h+36 and 16 lower,
// then buttons 24 and 32 apart. Centring is half the client width minus half the widget: a
// 186-wide button goes to x 2 in the 190-wide window and 66 in the 318-wide one; the colour
// buttons go 5 px either side of the middle, at x 10 and 100 when normal.
void TfrmScreenshot::layoutForSize() {
    const bool twice = options_.doubleSize;
    setFixedSize(twice ? QSize(318, 350) : QSize(190, 270));
    QLabel* image = currentImage();
    Bevel1->setGeometry(kImageLeft, kImageTop, image->width(), image->height());
    DeviceScreenShot128x64Image->setVisible(!twice);
    DeviceScreenShot2x128x64Image->setVisible(twice);

    const int h = image->height();
    const int cw = width();
    const auto centred = [cw](QWidget* w) { return cw / 2 - w->width() / 2; };
    lblFileName->move(lblFileName->x(), h + 10);
    CheckBoxDouble->move(centred(CheckBoxDouble), h + 36);
    CheckBoxAutoInc->move(centred(CheckBoxAutoInc), CheckBoxDouble->y() + 16);
    BtnGetPicture->move(centred(BtnGetPicture), CheckBoxAutoInc->y() + 24);
    btnDelete->move(BtnGetPicture->x(), BtnGetPicture->y() + 32);
    BtnPenColor->move(cw / 2 - BtnPenColor->width() - 5, btnDelete->y() + 32);
    BtnBackgroundColor->move(cw / 2 + 5, BtnPenColor->y());
    BtnClose->move(cw / 2 - BtnGetPicture->width() / 2, BtnPenColor->y() + 32);
    // Once a picture exists the colour buttons stay visible; nothing here hides them again.
    if (hasPicture_) {
        BtnPenColor->show();
        BtnBackgroundColor->show();
    }
    // The tool tip keeps the last name shown, so it is fitted again to the new window width.
    if (!lblFileName->toolTip().isEmpty())
        ShowScreenFileName(lblFileName->toolTip());
}

void TfrmScreenshot::BtnGetPictureClick() {
    // The reader runs the event loop, so a second click could arrive during a read; it is dropped.
    if (reading_)
        return;
    status_.SetStatusBarGeneral(Msg(ScreenMsg::Reading));
    BtnGetPicture->setEnabled(false);
    BtnClose->setEnabled(false);

    // A reply shorter than the display leaves the rest of the buffer as background.
    buffer_.image.fill(0);
    // A zero length after the call marks a reply that carried no image.
    buffer_.length = 0;
    reading_ = true;
    // The window may be deleted while the reader waits; the pointer becomes null then and no
    // member is touched afterwards.
    QPointer<TfrmScreenshot> self(this);
    // Without a reader the outcome is Failed: nothing is drawn and no status text is set here.
    const DeviceOutcome outcome = reader_ ? reader_(buffer_) : DeviceOutcome::Failed;
    if (!self)
        return;
    reading_ = false;

    // A picture needs both a finished exchange and data; layoutForSize runs first so the colour
    // buttons appear and the right label is visible before drawing.
    if (outcome == DeviceOutcome::Done && buffer_.length != 0) {
        hasPicture_ = true;
        layoutForSize();
        pixels_ = ScreenPixels::fromBuffer(buffer_.image);
        RenderScreenImage();
    } else if (outcome == DeviceOutcome::Done) {
        // The exchange went well but brought no image: the reading text must not stay as if it
        // were still under way. (A failed, refused or cancelled request was told by the reader.)
        status_.SetStatusBarGeneral(Msg(ScreenMsg::NoImage));
    }
    // Reached for every outcome while the window lives, so the buttons never stay disabled.
    BtnGetPicture->setEnabled(true);
    BtnClose->setEnabled(true);
}

void TfrmScreenshot::RenderScreenImage() {
    // Drawn from the stored pixels, so a colour change redraws without a new read.
    picture_ = ScreenPicture(pixels_, options_.doubleSize, options_.penColor, options_.backgroundColor);
    currentImage()->setPixmap(QPixmap::fromImage(picture_));

    // Every drawing is saved anew, including a redraw after a colour change; autoInc decides the
    // file name.
    const QString path = ScreenshotFilePath(userDataFolder(), options_.autoInc);
    QString error;
    // On a failed save only the error box is shown: the file name, clipboard and status text are
    // left as they were.
    if (!SaveScreenPicture(picture_, path, &error)) {
        MessageBoxRequest box;
        box.text = Msg(ScreenMsg::WriteFailed) + QStringLiteral(" \"") + QDir::toNativeSeparators(path) +
                   QStringLiteral("\": ") + error;
        box.caption = ApplicationTitle;
        box.buttons = {PromptButton::Ok};
        box.icon = PromptIcon::Error;
        prompter_.messageBox(box);
        return;
    }
    ShowScreenFileName(QDir::toNativeSeparators(path));
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture_);
    // Only the file name, not the folder, goes between the two message parts.
    status_.SetStatusBarGeneral(Msg(ScreenMsg::SavedFirst) + QFileInfo(path).fileName() +
                                Msg(ScreenMsg::SavedLast));
}

void TfrmScreenshot::ShowScreenFileName(const QString& path) {
    // The full path goes to the tool tip as rich text; the label gets a form shortened to width
    // minus 6 px, measured with the label's own small font.
    lblFileName->setToolTip(PlainTextAsRichText(path));
    const QFontMetrics metrics(lblFileName->font());
    const QString text =
        ShortenPathLabel(path, options_.doubleSize ? 20 : 10, width() - 6,
                         [&metrics](const QString& t) { return metrics.horizontalAdvance(t); });
    lblFileName->setText(text);
    lblFileName->adjustSize();
    // Centred after adjustSize, keeping the height layoutForSize gave it.
    lblFileName->move(width() / 2 - lblFileName->width() / 2, lblFileName->y());
}

// Without a settings file the value is kept only in options_.
void TfrmScreenshot::writeSetting(const QString& key, int value) {
    if (SettingsIni)
        SettingsIni->WriteInteger(kScreenshotSection, key, value);
}

void TfrmScreenshot::CheckBoxDoubleClick() {
    if (ScreenWindowInitializing)
        return;
    // A size change triggers a fresh read rather than a redraw, since the read also lays out and
    // draws at the new size.
    options_.doubleSize = CheckBoxDouble->isChecked();
    if (SettingsIni)
        SettingsIni->WriteBool(kScreenshotSection, QStringLiteral("Double"), options_.doubleSize);
    BtnGetPictureClick();
}

void TfrmScreenshot::CheckBoxAutoIncClick() {
    if (ScreenWindowInitializing)
        return;
    // Affects only the name of the next saved file.
    options_.autoInc = CheckBoxAutoInc->isChecked();
    if (SettingsIni)
        SettingsIni->WriteBool(kScreenshotSection, QStringLiteral("AutoInc"), options_.autoInc);
}

void TfrmScreenshot::btnDeleteClick() {
    // With no screenshot files there is nothing to confirm, so no question is asked.
    const QStringList names = ScreenshotFileNames(userDataFolder());
    if (names.isEmpty())
        return;
    MessageBoxRequest box;
    box.text = Msg(ScreenMsg::DeleteQuestion);
    box.caption = ApplicationTitle;
    box.buttons = {PromptButton::Yes, PromptButton::No};
    box.icon = PromptIcon::Warning;
    // Default No, so Enter does not delete.
    box.defaultButton = PromptButton::No;
    if (prompter_.messageBox(box) != PromptButton::Yes)
        return;
    for (const QString& name : names)
        QFile::remove(joinPath(userDataFolder(), name));
    status_.SetStatusBarGeneral(Msg(ScreenMsg::Deleted));
    lblFileName->clear();
    lblFileName->setToolTip(QString());
}

// The dialog starts at the current colour; confirmed or not, the picture is drawn again (before
// the first picture there is nothing to draw) and the dialog's colour is stored.
void TfrmScreenshot::chooseColor(uint32_t& color, const char* key) {
    prompter_.chooseColor(color);
    if (hasPicture_)
        RenderScreenImage();
    // Stored as an int, the same value the colour dialog left in the option.
    writeSetting(QLatin1String(key), int(color));
}

void TfrmScreenshot::BtnPenColorClick() {
    chooseColor(options_.penColor, "PenColor");
}

void TfrmScreenshot::BtnBackgroundColorClick() {
    chooseColor(options_.backgroundColor, "BackgroundColor");
}

void TfrmScreenshot::BtnCloseClick() {
    // Goes through closeEvent, which can refuse.
    close();
}

// While a read waits the window stays: the exchange thread is filling its buffer.
void TfrmScreenshot::closeEvent(QCloseEvent* event) {
    if (reading_) {
        event->ignore();
        return;
    }
    // The window is deleted after acceptance; the buttons are disabled before that.
    BtnGetPicture->setEnabled(false);
    BtnPenColor->setEnabled(false);
    BtnBackgroundColor->setEnabled(false);
    event->accept();
}

// Keeps the window on the screen.
void TfrmScreenshot::showEvent(QShowEvent* event) {
    // The frame is clamped against the screen's width and height: on a 1920x1080 screen a 200x300
    // frame at (1800,-20) moves to (1720,0).
    QWidget::showEvent(event);
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect area = s->geometry();
    QPoint p = frameGeometry().topLeft();
    const QSize size = frameGeometry().size();
    if (p.x() < 0)
        p.setX(0);
    else if (p.x() > area.width() - size.width())
        p.setX(area.width() - size.width());
    if (p.y() < 0)
        p.setY(0);
    else if (p.y() > area.height() - size.height())
        p.setY(area.height() - size.height());
    if (p != frameGeometry().topLeft())
        move(p);
}
