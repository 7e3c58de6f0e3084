#pragma once
// The pictures of the main window's menus, actions and tool buttons (ImageList1, indexes 0 to 20).
// They are drawn in code, so the program needs no image files or icon plug-ins.
#include <QIcon>
#include <QPixmap>

namespace ImageList1 {

enum Index {
    NewFile = 0,
    Open = 1,
    Save = 2,
    GaugeRead = 3,
    Report = 4,
    LangEng = 5,
    LangRus = 6,
    About = 7,
    Delete = 8,
    Help = 9,
    Exit = 10,
    Close = 11,
    Screenshot = 12,
    Copy = 13,
    Undo = 14,
    Redo = 15,
    EEPROMRead = 16,
    MaterialParam = 17,
    Sort = 18,
    Clear = 19,
    Debug = 20,
};

inline constexpr int Count = 21;

// The picture at the given size (device-independent pixels); a disabled picture is grey and pale.
QPixmap pixmap(int index, int size, bool disabled = false);

// The picture as an icon (16 and 32 pixels, each with its own disabled drawing);
// an empty icon for an index outside 0 to 20.
QIcon icon(int index);

// The program's window icon.
QIcon programIcon();

} // namespace ImageList1
