#include "app/MaterialsWindow.h"

#include "app/FormMain.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "device/DeviceEvents.h"
#include "device/USBThread.h"
#include "lang/LangFiles.h"
#include "materials/MaterialFile.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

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

QRect primaryScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TfrmMaterialsParam::TfrmMaterialsParam(TForm1& form) : QWidget(&form, Qt::Window), form_(form) {
    setObjectName(QStringLiteral("frmMaterialsParam"));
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
    StringGrid1->installEventFilter(this);
    for (int row = 0; row < MaterialTable::kRows; ++row) {
        StringGrid1->setRowHeight(row, kRowHeight);
        for (int column = 0; column < MaterialTable::kColumns; ++column) {
            auto* item = new QTableWidgetItem;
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
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TfrmMaterialsParam::StringGridCellChanged);

    auto button = [this](const char* name, int left, int top, void (TfrmMaterialsParam::*handler)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(left, top, kButtonWidth, kButtonHeight);
        connect(b, &QPushButton::clicked, this, handler);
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

    FormCreate();
}

TfrmMaterialsParam::~TfrmMaterialsParam() {
    if (frmMaterialsParam == this)
        frmMaterialsParam = nullptr;
}

void TfrmMaterialsParam::FormCreate() {
    notObtained_ = true;
    changed_ = false;
    FillCaptions();
    const QRect screen = primaryScreen();
    const QPoint place = SettingsIni
                             ? readWindowPosition(*SettingsIni, kSection, size(), screen)
                             : QPoint(clampWindowLeft((screen.width() - width()) / 2, width(), screen),
                                      clampWindowTop((screen.height() - height()) / 2, height(), screen));
    move(place);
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
    StringGrid1->setColumnWidth(0, kNameWidth);
    for (int column = 1; column < MaterialTable::kColumns; ++column)
        StringGrid1->setColumnWidth(column, kValueWidth);
    const int columns = kNameWidth + 3 * kValueWidth;
    const int clientWidth = columns + 9;
    StringGrid1->setGeometry(0, 8, clientWidth, MaterialTable::kRows * kRowHeight + 12);
    setFixedSize(clientWidth, kClientHeight);
    const int right = clientWidth - kButtonWidth - btnFromDevice->x();
    btnDefault->move(right, btnDefault->y());
    btnClose->move(right, btnClose->y());
    fillGridFromTable();
}

void TfrmMaterialsParam::fillGridFromTable() {
    filling_ = true;
    for (int row = 0; row < MaterialTable::kRows; ++row)
        for (int column = 0; column < MaterialTable::kColumns; ++column)
            StringGrid1->item(row, column)->setText(table_.cell(column, row));
    filling_ = false;
}

void TfrmMaterialsParam::StringGridCellChanged(QTableWidgetItem* item) {
    if (filling_ || !item)
        return;
    table_.setCell(item->column(), item->row(), item->text());
    if (!notObtained_)
        changed_ = true;
}

// No cell stays highlighted once the grid loses the focus (its own cell editor aside).
void TfrmMaterialsParam::StringGrid1Exit() {
    StringGrid1->clearSelection();
    StringGrid1->setCurrentIndex(QModelIndex());
}

bool TfrmMaterialsParam::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StringGrid1 && event->type() == QEvent::FocusOut) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !StringGrid1->isAncestorOf(focus))
            StringGrid1Exit();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmMaterialsParam::runDeviceRequest(bool write) {
    USBThread* thread = form_.deviceThread();
    if (!thread)
        return false;
    thread->setMaterialParamBlock(materialParamBytes(MaterialParamBlock));
    waiting_ = true;
    const DeviceOutcome outcome =
        form_.RunWindowDeviceRequest(write ? DeviceRequest::MaterialsWrite : DeviceRequest::MaterialsRead);
    waiting_ = false;
    if (outcome == DeviceOutcome::Failed)
        form_.SetStatusBarGeneral(ExchangeFailedText(thread->failureCode()));
    return outcome == DeviceOutcome::Done;
}

void TfrmMaterialsParam::btnFromDeviceClick() {
    if (DeviceState != DeviceStates::Idle || form_.deviceRequestRunning())
        return;
    form_.SetStatusBarGeneral(Msg(MsgReading));
    if (!runDeviceRequest(false))
        return; // the table keeps what it showed
    MaterialParamToForm(MaterialParamBlock, table_);
    fillGridFromTable();
    changed_ = false;
    form_.SetStatusBarGeneral(Msg(MsgMaterialsReadFromDevice));
    notObtained_ = false;
}

void TfrmMaterialsParam::btnToDeviceClick() {
    if (notObtained_ || DeviceState != DeviceStates::Idle || form_.deviceRequestRunning())
        return;
    form_.SetStatusBarGeneral(Msg(MsgWriting));
    FormToMaterialParam(table_, MaterialParamBlock);
    if (!runDeviceRequest(true))
        return; // still changed: the instrument does not hold the table
    changed_ = false;
    form_.SetStatusBarGeneral(Msg(MsgWrittenToDevice));
}

void TfrmMaterialsParam::btnFromFileClick() {
    if (waiting_)
        return;
    MaterialFileContext context{form_.prompter(), form_, SettingsIni, GetEEPROMbinFilter()};
    if (!LoadMaterialParamFile(context, MaterialParamBlock))
        return;
    MaterialParamToForm(MaterialParamBlock, table_);
    fillGridFromTable();
    notObtained_ = false;
}

void TfrmMaterialsParam::btnToFileClick() {
    if (notObtained_ || waiting_)
        return;
    FormToMaterialParam(table_, MaterialParamBlock);
    MaterialFileContext context{form_.prompter(), form_, SettingsIni, GetEEPROMbinFilter()};
    SaveMaterialParamFile(context, MaterialParamBlock);
}

void TfrmMaterialsParam::btnDefaultClick() {
    if (waiting_)
        return;
    table_.fillDefaults(LanguageIndex);
    fillGridFromTable();
    notObtained_ = false;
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
            btnToDeviceClick();
        } else if (answer != PromptButton::No) {
            event->ignore(); // Cancel (or the box closed otherwise): the window stays open
            return;
        }
    }
    event->accept();
}
