#pragma once
// The material parameters window: the instrument's eight materials (name, A0, A1, A2) in a 4 x 9
// grid, read from and written to the instrument through the exchange thread, loaded from and
// saved to material files, reset to the defaults. One window at a time (the main window's
// material-parameters command brings an open one to the front).
#include "materials/MaterialParam.h"

#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TForm1;

// The material block the main window owns: the exchange thread reads into it and sends from it,
// the window fills its table from it and fills it from the table.
extern MaterialParam MaterialParamBlock;

class TfrmMaterialsParam : public QWidget {
    Q_OBJECT
public:
    // Creates the window (not yet shown) as a window of `form` that is deleted when closed.
    explicit TfrmMaterialsParam(TForm1& form);
    ~TfrmMaterialsParam() override;

    void btnFromDeviceClick();
    // Writes the table to the instrument; false, with the reason shown, when the instrument does
    // not hold it afterwards (busy, a value that cannot be read, a damaged file not confirmed, a
    // failed or cancelled exchange).
    bool btnToDeviceClick();
    void btnFromFileClick();
    void btnToFileClick();
    void btnDefaultClick();
    void btnCloseClick();

    // The block has not been obtained yet (from the instrument, a file or the defaults).
    bool notObtained() const { return notObtained_; }
    // The table was changed since the last read from or write to the instrument.
    bool changed() const { return changed_; }
    const MaterialTable& table() const { return table_; }
    // The checksums that did not match in the file the table was last loaded from; cleared when
    // the table is read from the instrument or filled with the defaults.
    const MaterialParamDamage& fileDamage() const { return fileDamage_; }

    QTableWidget* StringGrid1 = nullptr;
    QPushButton* btnFromDevice = nullptr;
    QPushButton* btnToDevice = nullptr;
    QPushButton* btnFromFile = nullptr;
    QPushButton* btnToFile = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FillCaptions();
    void fillGridFromTable();
    // Grid and buttons laid out for the current size: the grid takes all room above the buttons.
    void layoutWidgets();
    // Marks each coefficient cell whose text cannot be read (colour and tool tip).
    void markUnreadableCells();
    // Refuses (with a box naming the values) while a coefficient cannot be read.
    bool coefficientsReadable();
    void StringGridCellChanged(QTableWidgetItem* item);
    void StringGrid1Exit();
    // A request to the exchange thread while the window waits; true when it succeeded.
    bool runDeviceRequest(bool write);

    TForm1& form_;
    MaterialTable table_;
    MaterialParamDamage fileDamage_;
    int buttonWidth_ = 0;
    int valueWidth_ = 0;
    bool notObtained_ = true;
    bool changed_ = false;
    bool filling_ = false; // the grid is being filled by the program, not typed into
    bool waiting_ = false; // a device request of the window is running
};

// The open materials window (the main window's window-open mark); null when none is open.
extern TfrmMaterialsParam* frmMaterialsParam;
