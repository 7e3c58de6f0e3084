/*
 * Builds the about dialog at fixed positions: a sunken panel holding the program icon, the bold
 * product name, the version line, a notice and the contact rows read from the contacts file, where
 * a row is hidden when its value is empty. Texts are picked by LanguageIndex, 0 giving Russian and
 * any other value English. Once every text is set, fitTexts widens the caption column, the value
 * column and the box by whatever the longest texts lack. One shared event filter turns clicks on
 * the site label or icon into opening the site, and clicks on other value labels into a mail
 * address. Each show or activation moves the frame back onto the primary screen.
 */
#include "app/AboutBox.h"

#include "app/FormMain.h"
#include "app/ImageList.h"
#include "core/AboutTexts.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "lang/LangFiles.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#ifndef TALVO_VERSION
// Used only when the build defines no version.
#define TALVO_VERSION "0.0.0"
#endif

QString programBuildDate() {
    // __DATE__ is the date this file was compiled, in the "Mmm dd yyyy" form the standard gives
    // it.
    return QString::fromLatin1(__DATE__);
}

namespace {

QString pick(const char* ru, const char* en) {
    // Both texts are UTF-8 literals; only index 0 selects the first.
    return QString::fromUtf8(LanguageIndex == 0 ? ru : en);
}

// A contact value: blue, underlined, with a hand cursor when it opens something.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& text, bool clickable) {
    // The parent owns the label; a non-clickable value keeps the default look.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    if (clickable) {
        label->setStyleSheet(QStringLiteral("color: #0000ff; text-decoration: underline;"));
        label->setCursor(Qt::PointingHandCursor);
    }
    return label;
}

class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void(QObject*)> onClick)
        : QObject(parent), onClick_(std::move(onClick)) {}
    // Any mouse-button release on a watched label counts as a click and is consumed; presses and
    // all other events go on to the label.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            onClick_(watched);
            return true;
        }
        return false;
    }

private:
    std::function<void(QObject*)> onClick_;
};

} // namespace

// The window flags leave only the title and the close button on the frame.
TAboutBox::TAboutBox(QWidget* parent, const QString& buildDate, const QString& contactsFile)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    const QString product = GetLangMessage(QStringLiteral("Title"));
    setWindowTitle(aboutCaption(product, LanguageIndex));
    // The designed size; fitTexts may enlarge the width, never the height.
    setFixedSize(314, 264);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(8, 8, 297, 209);

    auto* picture = new QLabel(panel);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    // A 45 by 45 picture centred in a 74-pixel-wide label.
    picture->setPixmap(ImageList1::icon(ImageList1::About).pixmap(45, 45));
    picture->setGeometry(8, 16, 74, 45);
    picture->setAlignment(Qt::AlignCenter);

    ProductName = new QLabel(product, panel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    ProductName->setGeometry(96, 16, 195, 20);
    Version = new QLabel(aboutVersionText(QStringLiteral(TALVO_VERSION), buildDate, LanguageIndex), panel);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(96, 40, 195, 20);

    LabelNotice = new QLabel(pick("Программа для работы с архивом прибора, его материалами и экраном.",
                                  "The desktop program for the instrument's archive, materials and screen."),
                             panel);
    LabelNotice->setObjectName(QStringLiteral("LabelNotice"));
    LabelNotice->setWordWrap(true);
    LabelNotice->setGeometry(8, 64, 281, 34);

    // Any field of the contacts may be empty; the rows below are hidden for those.
    const AboutContacts contacts = readAboutContacts(contactsFile);
    LabelFax = new QLabel(pick("тел./факс.:", "Phone/Fax:"), panel);
    LabelFax->setObjectName(QStringLiteral("LabelFax"));
    LabelFax->setGeometry(8, 104, 72, 16);
    Comments = new QLabel(contacts.phone, panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(81, 104, 208, 16);

    // Each row names two class members through pointers, so one loop creates the caption and the
    // value and stores both in the dialog's fields; y is the row's top edge in the panel.
    struct Row {
        QLabel** caption;
        const char* captionName;
        QString captionText;
        QLabel** value;
        const char* valueName;
        QString valueText;
        int y;
    };
    const Row rows[] = {
        {&LabelSite, "LabelSite", pick("Сайт:", "Site:"), &LabelWWW, "LabelWWW", contacts.site, 138},
        {&LabelInfo, "LabelInfo", pick("Общие вопросы:", "General questions:"), &LabelEMail, "LabelEMail",
         contacts.email, 154},
        {&LabelTech, "LabelTech", pick("Техподдержка:", "Technical Support:"), &Label1, "Label1",
         contacts.support, 170},
        {&LabelService, "LabelService", pick("Сервис:", "Service:"), &Label3, "Label3", contacts.service,
         185},
    };
    // The filter is owned by the dialog. The site label or icon opens the site; any other watched
    // object is a value label, and its text is sent to LabelEMailClick.
    auto* filter = new ClickFilter(this, [this, picture](QObject* watched) {
        if (watched == LabelWWW || watched == picture)
            LabelWWWClick();
        else
            LabelEMailClick(static_cast<QLabel*>(watched));
    });
    // Captions start at x 40 and values at x 144; both of a row are hidden together when the value
    // is empty.
    for (const Row& row : rows) {
        *row.caption = new QLabel(row.captionText, panel);
        (*row.caption)->setObjectName(QString::fromLatin1(row.captionName));
        (*row.caption)->setGeometry(40, row.y, 104, 16);
        *row.value = linkLabel(panel, row.valueName, row.valueText, true);
        (*row.value)->setGeometry(144, row.y, 150, 16);
        (*row.value)->installEventFilter(filter);
        (*row.caption)->setVisible(!row.valueText.isEmpty());
        (*row.value)->setVisible(!row.valueText.isEmpty());
    }
    LabelFax->setVisible(!contacts.phone.isEmpty());
    Comments->setVisible(!contacts.phone.isEmpty());
    // The icon gets a hand cursor and the filter only when there is a site to open.
    if (!contacts.site.isEmpty()) {
        picture->setCursor(Qt::PointingHandCursor);
        picture->installEventFilter(filter);
    }

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // Never narrower than 75 pixels, wider if the button's own text needs it.
    OKButton->setGeometry(124, 228, std::max(75, OKButton->sizeHint().width()), 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Run last: it reads the size hints of texts that are all set by now.
    fitTexts(panel);
}

// The box has its designed size unless a text of the language needs more: then the captions'
// column and the box grow by what the longest text lacks, so that no line is cut.
void TAboutBox::fitTexts(QWidget* panel) {
    // How many pixels a label's preferred width exceeds its current width, zero when it fits.
    const auto lack = [](const QLabel* label) {
        return std::max(0, label->sizeHint().width() - label->width());
    };
    // The caption column grows by the largest shortfall among the five captions.
    int captions = lack(LabelFax);
    for (QLabel* caption : {LabelSite, LabelInfo, LabelTech, LabelService})
        captions = std::max(captions, lack(caption));
    // The product and version lines get the whole extra width; the contact values only what the
    // captions do not take.
    int values = 0;
    for (QLabel* value : {Comments, LabelWWW, LabelEMail, Label1, Label3})
        values = std::max(values, lack(value));
    // These lines span both columns, so only what they lack beyond the caption growth is added;
    // e.g. captions lacking 10 and the version lacking 25 give values 15 and extra 25.
    for (QLabel* line : {ProductName, Version})
        values = std::max(values, lack(line) - captions);
    const int extra = captions + values;
    // The OK button is re-centred on the final width even when nothing grows.
    OKButton->move((width() + extra - OKButton->width()) / 2, OKButton->y());
    if (extra == 0)
        return;
    // Captions widen, values shift right by the caption growth and widen by their own, and the
    // full-width lines and the panel take the whole extra.
    for (QLabel* caption : {LabelFax, LabelSite, LabelInfo, LabelTech, LabelService})
        caption->resize(caption->width() + captions, caption->height());
    for (QLabel* value : {Comments, LabelWWW, LabelEMail, Label1, Label3}) {
        value->move(value->x() + captions, value->y());
        value->resize(value->width() + values, value->height());
    }
    for (QWidget* wide : {static_cast<QWidget*>(ProductName), static_cast<QWidget*>(Version),
                          static_cast<QWidget*>(LabelNotice), panel})
        wide->resize(wide->width() + extra, wide->height());
    // The box stays fixed in size, only at its new width.
    setFixedSize(width() + extra, height());
}

bool TAboutBox::event(QEvent* event) {
    // The base class handles the event first, so the clamp sees the frame as it stands after the
    // show or activation.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
        const bool handled = QDialog::event(event);
        FormActivate();
        return handled;
    }
    return QDialog::event(event);
}

// Clamps each axis separately: a frame past the screen's left or top edge is moved to it, one past
// the right or bottom edge is moved back by its overflow; e.g. a 330-wide frame at left 1800 on a
// 1920-wide screen starting at 0 moves to 1590. It moves only when a coordinate changed.
void TAboutBox::FormActivate() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect s = screen->geometry();
    const QRect frame = frameGeometry();
    int left = frame.left();
    int top = frame.top();
    if (left < s.left())
        left = s.left();
    else if (left > s.left() + s.width() - frame.width())
        left = s.left() + s.width() - frame.width();
    if (top < s.top())
        top = s.top();
    else if (top > s.top() + s.height() - frame.height())
        top = s.top() + s.height() - frame.height();
    if (left != frame.left() || top != frame.top())
        move(left, top);
}

void TAboutBox::LabelEMailClick(QLabel* label) {
    // aboutMailUrl builds the address from the clicked label's text and the program's title.
    QDesktopServices::openUrl(aboutMailUrl(label->text(), ApplicationTitle));
}

void TAboutBox::LabelWWWClick() {
    // fromUserInput turns an address without a scheme, such as a bare host name, into a web
    // address before opening it.
    QDesktopServices::openUrl(QUrl::fromUserInput(LabelWWW->text()));
}
