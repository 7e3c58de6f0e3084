/*
 * Edits the instrument's material coefficients in a grid window. The MaterialTable table_ holds
 * the text of every cell and the QTableWidget mirrors it. The shared MaterialParamBlock is the
 * binary form used by device requests and material files. On reading, data goes block to table_
 * (MaterialParamToForm) to grid (fillGridFromTable); before writing or saving it goes grid to
 * table_ (StringGridCellChanged) to block (FormToMaterialParam). The flags notObtained_, changed_,
 * fileDamage_ and waiting_ decide which buttons act and whether closing asks to write edits, while
 * filling_ keeps the program's own grid changes out of table_.
 */
#include "app/MaterialsWindow.h"
#include "app/WindowFit.h"

#include "app/FormMain.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "device/DeviceEvents.h"
#include "device/LibUSB.h"
#include "device/USBThread.h"
#include "lang/LangFiles.h"
#include "materials/MaterialFile.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>

// Shared with the exchange thread: runDeviceRequest hands the thread its bytes, and a successful
// read or file load refills table_ from it.
MaterialParam MaterialParamBlock{};
TfrmMaterialsParam* frmMaterialsParam = nullptr;

namespace {
const MsgPair MsgCaption{"Редактирование параметров материалов", "Editing material parameters"};
const MsgPair MsgFromDevice{"Из прибора", "From device"};
const MsgPair MsgToDevice{"В прибор", "To device"};
const MsgPair MsgFromFile{"Из файла", "From file"};
const MsgPair MsgToFile{"В файл", "To file"};
const MsgPair MsgDefault{"По умолчанию", "Default"};
const MsgPair MsgClose{"Закрыть", "Close"};
const MsgPair MsgReading{"Чтение параметров материалов из прибора",
                         "Reading material parameters from the instrument"};
const MsgPair MsgMaterialsReadFromDevice{"Параметры материалов считаны из прибора",
                                         "Material parameters are read from the instrument"};
const MsgPair MsgWriting{"Запись параметров материалов в прибор",
                         "Write material parameters to the instrument"};
const MsgPair MsgWrittenToDevice{"Параметры материалов записаны в прибор",
                                 "Material parameters are stored in the instrument"};
const MsgPair MsgDefaults{"Таблица заполнена параметрами материалов по умолчанию",
                          "The table is populated with the default material settings"};
const MsgPair MsgNotWritten{"Параметры материалов не записаны в прибор",
                            "Material parameters are not written to the instrument"};
const MsgPair MsgSendDamaged{"Всё равно записать эту таблицу в прибор?",
                             "Write this table to the instrument all the same?"};
const MsgPair MsgUnreadableTip{"Не читается как число", "Cannot be read as a number"};
const MsgPair MsgSaveChanges{"Параметры были изменены. Записать изменения в прибор?",
                             "Parameters was changed. Save parameters to device?"};

const QString kSection = QStringLiteral("frmMaterialParam");
constexpr int kRowHeight = 18;
constexpr int kNameWidth = 120;
constexpr int kValueWidth = 70;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 25;
constexpr int kFixedRows = 3; // the header and materials 1 and 2
constexpr int kClientHeight = 262;
constexpr int kGridTop = 8;
constexpr int kButtonsBelowGrid = 80; // from the grid's foot to the window's: two rows of buttons
constexpr int kButtonLeft = 18;
constexpr int kButtonGap = 15;
const QColor kUnreadableColor(255, 190, 190);

// Falls back to a 1024 x 768 rectangle at the origin when Qt reports no primary screen, so the
// placement arithmetic always has a screen to clamp to.
QRect primaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TfrmMaterialsParam::TfrmMaterialsParam(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
    setObjectName(QStringLiteral("frmMaterialsParam"));
    // Closing the window, once closeEvent accepts, deletes it, and the destructor then clears
    // frmMaterialsParam.
    setAttribute(Qt::WA_DeleteOnClose);
    frmMaterialsParam = this;

    StringGrid1 = new QTableWidget(MaterialTable::kRows, MaterialTable::kColumns, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    // Lets eventFilter see the grid's focus-out events, so the current cell is dropped when focus
    // leaves the grid.
    StringGrid1->installEventFilter(this);
    for (int row = 0; row < MaterialTable::kRows; ++row) {
        StringGrid1->setRowHeight(row, kRowHeight);
        for (int column = 0; column < MaterialTable::kColumns; ++column) {
            auto* item = new QTableWidgetItem;
            // These rows are read-only and painted with the button colour; markUnreadableCells
            // puts the same colour back when it clears a mark in them.
            if (row < kFixedRows) {
                // Shown, but neither selectable nor editable by the user.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            }
            StringGrid1->setItem(row, column, item);
        }
    }
    // Fires for user edits and also for the program's setText, tool tip and background changes;
    // StringGridCellChanged tells them apart through filling_.
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TfrmMaterialsParam::StringGridCellChanged);

    // Builds a button at its design position. The handler is a member-function pointer whose
    // result is dropped, so btnToDeviceClick's bool return fits as well as the void handlers.
    // layoutWidgets later replaces these positions.
    auto button = [this](const char* name, int left, int top, auto handler) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, kButtonWidth, kButtonHeight);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    btnFromDevice = button("btnFromDevice", 18, 196, &TfrmMaterialsParam::btnFromDeviceClick);
    btnToDevice = button("btnToDevice", 18, 228, &TfrmMaterialsParam::btnToDeviceClick);
    btnFromFile = button("btnFromFile", 122, 196, &TfrmMaterialsParam::btnFromFileClick);
    btnToFile = button("btnToFile", 122, 228, &TfrmMaterialsParam::btnToFileClick);
    btnDefault = button("btnDefault", 232, 196, &TfrmMaterialsParam::btnDefaultClick);
    btnClose = button("btnClose", 232, 228, &TfrmMaterialsParam::btnCloseClick);

    // F1: the program's help, as in the main window.
    auto* helpKey = new QAction(this);
    helpKey->setShortcut(QKeySequence(Qt::Key_F1));
    connect(helpKey, &QAction::triggered, &form_, &TForm1::FormHelp);
    addAction(helpKey);

    // Captions, size, position and grid contents are all set here, so the window is complete
    // before it is shown.
    FormCreate();
}

TfrmMaterialsParam::~TfrmMaterialsParam() {
    // Only cleared while it still points at this window, so a newer window's mark survives an
    // older window's deletion.
    if (frmMaterialsParam == this)
        frmMaterialsParam = nullptr;
}

void TfrmMaterialsParam::FormCreate() {
    // A new window starts with an empty table. Nothing may be written to the instrument or a file
    // until a read, a load or the defaults fill it.
    notObtained_ = true;
    changed_ = false;
    FillCaptions();
    const QRect screen = primaryScreen();
    // Uses the position read from the settings section when a settings file exists; otherwise the
    // window is centred on the primary screen, with the clamp helpers keeping it on that screen.
    const QPoint place = SettingsIni
                             ? readWindowPosition(*SettingsIni, kSection, size(), screen)
                             : QPoint(clampWindowLeft((screen.width() - width()) / 2, width(), screen),
                                      clampWindowTop((screen.height() - height()) / 2, height(), screen));
    move(place);
    // Starts with no current cell, so nothing is highlighted until the user picks a cell.
    StringGrid1Exit();
}

void TfrmMaterialsParam::FillCaptions() {
    setWindowTitle(Msg(MsgCaption));
    btnFromDevice->setText(Msg(MsgFromDevice));
    btnToDevice->setText(Msg(MsgToDevice));
    btnFromFile->setText(Msg(MsgFromFile));
    btnToFile->setText(Msg(MsgToFile));
    btnDefault->setText(Msg(MsgDefault));
    btnClose->setText(Msg(MsgClose));

    table_.setCell(0, 0, GetLangMessage(QStringLiteral("Material")));
    table_.setCell(1, 0, QStringLiteral("A0"));
    table_.setCell(2, 0, QStringLiteral("A1"));
    table_.setCell(3, 0, QStringLiteral("A2"));
    // Every coefficient is shown in full ("-5.000e-04", never "-5.000e-..."): the value columns
    // are at least as wide as the widest text "0.000e+00" can give in the grid's font.
    // The widest digit everywhere and the wider exponent sign make the widest such text.
    const QFontMetrics metrics = StringGrid1->fontMetrics();
    QChar digit = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(digit))
            digit = QLatin1Char(d);
    const QChar sign =
        metrics.horizontalAdvance(QLatin1Char('+')) > metrics.horizontalAdvance(QLatin1Char('-'))
            ? QLatin1Char('+')
            : QLatin1Char('-');
    // For example, if '8' is the widest digit, '+' is wider than '-' and the decimal separator is
    // a point, this gives "-8.888e+88".
    const QString widest = QStringLiteral("-") + digit + QLocale::system().decimalPoint() +
                           QString(3, digit) + QLatin1Char('e') + sign + QString(2, digit);
    const int textMargin =
        StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid1) + 1;
    // The text width plus the style's focus-frame margin on each side and two more pixels, never
    // below the 70-pixel design width.
    valueWidth_ = std::max(kValueWidth, metrics.horizontalAdvance(widest) + 2 * textMargin + 2);
    // Buttons as wide as their longest caption needs, at least the design width.
    buttonWidth_ = kButtonWidth;
    for (QPushButton* b : {btnFromDevice, btnToDevice, btnFromFile, btnToFile, btnDefault, btnClose})
        buttonWidth_ = std::max(buttonWidth_, b->sizeHint().width());
    // The name column, three value columns and 9 pixels for lines and frame give 120 + 3 x 70 + 9
    // = 339 with the design widths. The buttons need 2 x 18 + 3 x 89 + 2 x 15 = 333, so there the
    // grid sets the minimum width.
    const int gridWidth = kNameWidth + 3 * valueWidth_ + 9;
    const int buttonsWidth = 2 * kButtonLeft + 3 * buttonWidth_ + 2 * kButtonGap;
    // The design size (339 x 262 with the design fonts) is the smallest; the window can grow.
    setMinimumSize(std::max({gridWidth, buttonsWidth, TitleBarWidth(windowTitle())}), kClientHeight);
    resize(minimumSize());
    // Lays the widgets out at once for this size rather than waiting for a resize event.
    layoutWidgets();
    fillGridFromTable();
}

void TfrmMaterialsParam::layoutWidgets() {
    const int w = width();
    const int h = height();
    // At the 262-pixel minimum height the grid is 262 - 8 - 80 = 174 pixels tall; added height all
    // goes to the grid, and the buttons stay 80 pixels above the bottom.
    const int gridHeight = h - kGridTop - kButtonsBelowGrid;
    StringGrid1->setGeometry(0, kGridTop, w, gridHeight);
    // The name column takes what the value columns leave; the rows share the height.
    const int frame = 2 * StringGrid1->frameWidth();
    // For example, a 339-pixel window with a 1-pixel frame and 70-pixel value columns gives 339 -
    // 2 - 210 - 1 = 126 for the name column; smaller results are raised to 120.
    StringGrid1->setColumnWidth(0, std::max(kNameWidth, w - frame - 3 * valueWidth_ - 1));
    for (int column = 1; column < MaterialTable::kColumns; ++column)
        StringGrid1->setColumnWidth(column, valueWidth_);
    // Rows share the grid's inner height, never less than 18 pixels each; any remainder of the
    // division is left empty at the bottom.
    const int rowHeight = std::max(kRowHeight, (gridHeight - frame - 1) / MaterialTable::kRows);
    for (int row = 0; row < MaterialTable::kRows; ++row)
        StringGrid1->setRowHeight(row, rowHeight);

    // Keeps the design's 14 pixels from the grid's foot to the first button row and 32 between the
    // rows: at the minimum height top1 = 174 + 8 + 14 = 196 and top2 = 228, the same positions the
    // constructor uses.
    const int top1 = gridHeight + kGridTop + (196 - 182);
    const int top2 = top1 + (228 - 196);
    const int middle = kButtonLeft + buttonWidth_ + kButtonGap;
    // The right column keeps the same 18-pixel margin as the left one, so on a wider window only
    // the gap between the middle and right columns grows.
    const int right = w - buttonWidth_ - kButtonLeft;
    btnFromDevice->setGeometry(kButtonLeft, top1, buttonWidth_, kButtonHeight);
    btnToDevice->setGeometry(kButtonLeft, top2, buttonWidth_, kButtonHeight);
    btnFromFile->setGeometry(middle, top1, buttonWidth_, kButtonHeight);
    btnToFile->setGeometry(middle, top2, buttonWidth_, kButtonHeight);
    btnDefault->setGeometry(right, top1, buttonWidth_, kButtonHeight);
    btnClose->setGeometry(right, top2, buttonWidth_, kButtonHeight);
}

void TfrmMaterialsParam::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutWidgets();
}

void TfrmMaterialsParam::fillGridFromTable() {
    // Each setText emits itemChanged; filling_ stops those signals from writing back into table_
    // or marking the table changed.
    filling_ = true;
    for (int row = 0; row < MaterialTable::kRows; ++row)
        for (int column = 0; column < MaterialTable::kColumns; ++column)
            StringGrid1->item(row, column)->setText(table_.cell(column, row));
    filling_ = false;
    // The marks follow the new contents, so a loaded value that is not a number is coloured at
    // once.
    markUnreadableCells();
}

void TfrmMaterialsParam::markUnreadableCells() {
    // Saves the caller's flag and restores it afterwards, because this runs both from
    // fillGridFromTable and from inside a user edit, and tool tip and background changes emit
    // itemChanged too.
    const bool filling = filling_;
    filling_ = true; // colouring a cell is no change of the user's
    // Row 0 and column 0 hold the header and the names, so only coefficient cells are checked.
    for (int row = 1; row < MaterialTable::kRows; ++row)
        for (int column = 1; column < MaterialTable::kColumns; ++column) {
            QTableWidgetItem* item = StringGrid1->item(row, column);
            // An empty table (nothing obtained yet) has nothing to read.
            const bool unreadable = !notObtained_ && !table_.coefficient(column, row);
            const QString tip = unreadable ? Msg(MsgUnreadableTip) : QString();
            // A cell whose state has not changed is left as it is, keeping the colour it already
            // has.
            if (item->toolTip() == tip)
                continue;
            item->setToolTip(tip);
            if (unreadable)
                item->setBackground(kUnreadableColor);
            else
                item->setBackground(row < kFixedRows ? palette().button() : QBrush());
        }
    filling_ = filling;
}

bool TfrmMaterialsParam::coefficientsReadable() {
    markUnreadableCells();
    const std::vector<MaterialCell> cells = UnreadableCoefficients(table_);
    if (cells.empty())
        return true;
    MessageBoxRequest request;
    request.text = UnreadableCoefficientsText(table_, cells);
    request.caption = ApplicationTitle;
    request.buttons = {PromptButton::Ok};
    request.icon = PromptIcon::Warning;
    form_.prompter().messageBox(request);
    // The grid was marked first, so it shows the same cells the box lists; the first of them
    // becomes current so the user can correct it.
    StringGrid1->setCurrentCell(cells.front().row, cells.front().column);
    return false;
}

void TfrmMaterialsParam::StringGridCellChanged(QTableWidgetItem* item) {
    if (filling_ || !item)
        return;
    // table_ follows every user edit, names included. changed_ is only set once a table has been
    // obtained, so typing into the empty starting grid is no unsaved change.
    table_.setCell(item->column(), item->row(), item->text());
    if (!notObtained_)
        changed_ = true;
    if (item->column() > 0)
        markUnreadableCells();
}

// No cell stays highlighted once the grid loses the focus (its own cell editor aside).
void TfrmMaterialsParam::StringGrid1Exit() {
    StringGrid1->clearSelection();
    StringGrid1->setCurrentIndex(QModelIndex());
}

bool TfrmMaterialsParam::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::FocusOut) {
        QWidget* focus = QApplication::focusWidget();
        // Focus that moved into a child of the grid, such as its cell editor, keeps the selection;
        // only leaving the grid clears it.
        if (!focus || !StringGrid1->isAncestorOf(focus))
            StringGrid1Exit();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmMaterialsParam::runDeviceRequest(bool write) {
    USBThread* thread = form_.deviceThread();
    // Without an exchange thread the request fails at once and nothing is shown here.
    if (!thread)
        return false;
    // The thread gets the block's current bytes in both directions; for a write they are the table
    // just copied in by FormToMaterialParam.
    thread->setMaterialParamBlock(materialParamBytes(MaterialParamBlock));
    // While this is set, the click handlers return at once and closeEvent refuses to close, so no
    // second request starts and the window is not deleted during the wait.
    waiting_ = true;
    const DeviceOutcome outcome =
        form_.RunWindowDeviceRequest(write ? DeviceRequest::MaterialsWrite : DeviceRequest::MaterialsRead);
    waiting_ = false;
    // A failure shows the thread's failure code. An abandoned request reports the instrument as
    // not connected only when the wait was cancelled; every other outcome shows nothing here.
    if (outcome == DeviceOutcome::Failed)
        form_.SetStatusBarGeneral(ExchangeFailedText(thread->failureCode()));
    else if (outcome == DeviceOutcome::Abandoned && form_.deviceWaitCancelled())
        form_.PrintErrorToStatusBar(LibUSB::notConnectedText());
    return outcome == DeviceOutcome::Done;
}

void TfrmMaterialsParam::btnFromDeviceClick() {
    if (waiting_)
        return;
    // Needs an idle instrument and no running request; otherwise only the busy message is shown.
    if (form_.deviceState() != DeviceStates::Idle || form_.deviceRequestRunning()) {
        form_.SetStatusBarGeneral(Msg(MsgDeviceBusy));
        return;
    }
    form_.SetStatusBarGeneral(Msg(MsgReading));
    if (!runDeviceRequest(false))
        return; // the table keeps what it showed
    // A successful read replaces the whole table and makes earlier file damage irrelevant. The
    // table now matches the instrument, so changed_ is cleared after the refill.
    MaterialParamToForm(MaterialParamBlock, table_);
    notObtained_ = false;
    fileDamage_ = {};
    fillGridFromTable();
    changed_ = false;
    form_.SetStatusBarGeneral(Msg(MsgMaterialsReadFromDevice));
}

bool TfrmMaterialsParam::btnToDeviceClick() {
    // Refuses silently when nothing has been obtained yet or a request is already waiting.
    if (notObtained_ || waiting_)
        return false;
    if (form_.deviceState() != DeviceStates::Idle || form_.deviceRequestRunning()) {
        form_.SetStatusBarGeneral(Msg(MsgDeviceBusy));
        return false;
    }
    // A value that cannot be read would go to the instrument as its column's default.
    if (!coefficientsReadable()) {
        form_.SetStatusBarGeneral(Msg(MsgNotWritten));
        return false;
    }
    // A damaged file would be stored with fresh, valid checksums: only when the user says so.
    if (fileDamage_.any()) {
        MessageBoxRequest request;
        request.text = MaterialDamageText(fileDamage_) + QLatin1Char('\n') + Msg(MsgSendDamaged);
        request.caption = ApplicationTitle;
        request.buttons = {PromptButton::Yes, PromptButton::No};
        request.icon = PromptIcon::Warning;
        request.defaultButton = PromptButton::No;
        if (form_.prompter().messageBox(request) != PromptButton::Yes) {
            form_.SetStatusBarGeneral(Msg(MsgNotWritten));
            return false;
        }
    }
    form_.SetStatusBarGeneral(Msg(MsgWriting));
    // The table goes into the block only after every check has passed, so a refused write leaves
    // the block as it was.
    FormToMaterialParam(table_, MaterialParamBlock);
    if (!runDeviceRequest(true))
        return false; // still changed: the instrument does not hold the table
    changed_ = false;
    fileDamage_ = {}; // the instrument holds it now, as the user confirmed
    form_.SetStatusBarGeneral(Msg(MsgWrittenToDevice));
    return true;
}

void TfrmMaterialsParam::btnFromFileClick() {
    if (waiting_)
        return;
    // The file helpers get the main window's prompter and status line, the settings file and the
    // file filter, and they report their own errors.
    MaterialFileContext context{form_.prompter(), form_.statusSink(), SettingsIni, GetEEPROMbinFilter()};
    // A cancelled or failed load leaves the table, the flags and the grid untouched.
    if (!LoadMaterialParamFile(context, MaterialParamBlock))
        return;
    // A loaded table counts as obtained, so it can then be written to the instrument or saved
    // again.
    MaterialParamToForm(MaterialParamBlock, table_);
    notObtained_ = false;
    fileDamage_ = CheckMaterialParamCrcs(MaterialParamBlock); // told by the load
    fillGridFromTable();
}

void TfrmMaterialsParam::btnToFileClick() {
    if (notObtained_ || waiting_)
        return;
    // An unreadable value stops the save, after the box shown by coefficientsReadable.
    if (!coefficientsReadable())
        return;
    // The block then holds exactly what is saved to the file.
    FormToMaterialParam(table_, MaterialParamBlock);
    MaterialFileContext context{form_.prompter(), form_.statusSink(), SettingsIni, GetEEPROMbinFilter()};
    SaveMaterialParamFile(context, MaterialParamBlock);
}

void TfrmMaterialsParam::btnDefaultClick() {
    if (waiting_)
        return;
    table_.fillDefaults(LanguageIndex);
    notObtained_ = false;
    fileDamage_ = {};
    fillGridFromTable();
    // The defaults are not what the instrument holds, so the table counts as changed and closing
    // will offer to write it.
    changed_ = true;
    form_.SetStatusBarGeneral(Msg(MsgDefaults));
}

void TfrmMaterialsParam::btnCloseClick() {
    close();
}

void TfrmMaterialsParam::closeEvent(QCloseEvent* event) {
    if (waiting_) {
        // The exchange thread uses the block until the request ends.
        event->ignore();
        return;
    }
    // The position is stored before any question is asked, so it is kept even if the close is then
    // cancelled.
    if (SettingsIni)
        SettingsIni->WriteStrings(kSection, {{QStringLiteral("Left"), QString::number(x())},
                                             {QStringLiteral("Top"), QString::number(y())}});
    if (changed_) {
        MessageBoxRequest request;
        request.text = Msg(MsgSaveChanges);
        request.caption = ApplicationTitle;
        request.buttons = {PromptButton::Yes, PromptButton::No, PromptButton::Cancel};
        request.icon = PromptIcon::Warning;
        request.defaultButton = PromptButton::No;
        const PromptButton answer = form_.prompter().messageBox(request);
        if (answer == PromptButton::Yes) {
            // Yes tries the write first; the window closes only when the write succeeded.
            if (!btnToDeviceClick()) {
                // The edits are not in the instrument: the window stays open and changed; the
                // reason is on the status line or in the box just shown.
                event->ignore();
                return;
            }
        } else if (answer != PromptButton::No) {
            event->ignore(); // Cancel (or the box closed otherwise): the window stays open
            return;
        }
    }
    event->accept();
}
