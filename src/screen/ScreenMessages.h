/*
 * Each constant pairs a Russian text with its English one, covering the window's captions and
 * options, the delete prompt, and the outcomes of reading and saving a screen image.
 */
#pragma once
// Texts of the device screen window and its command-line counterpart.
#include "core/Messages.h"

namespace ScreenMsg {
inline constexpr MsgPair Caption{"Экран прибора", "Screenshot"};
inline constexpr MsgPair GetPicture{"Считать образ экрана", "Consider the image of the screen"};
inline constexpr MsgPair Delete{"Удалить файл(ы) образов", "Delete screenshot(s)"};
inline constexpr MsgPair PenColor{"Цвет чернил", "Ink color"};
inline constexpr MsgPair BackgroundColor{"Цвет фона", "Background"};
inline constexpr MsgPair Close{"Закрыть", "Close"};
inline constexpr MsgPair Double{"Двойной размер", "Double size"};
inline constexpr MsgPair AutoInc{"Счетчик в имени файла", "Counter in file name"};
inline constexpr MsgPair Reading{"Чтение образа экрана прибора", "Reading the image of the display screen"};
inline constexpr MsgPair DeleteQuestion{"Удалить файл(ы) образа экрана?", "Delete screenshot(s)?"};
inline constexpr MsgPair Deleted{"Файлы образа экрана удалены", "The screenshot files have been deleted"};
// SavedFirst ends with an opening quote and SavedLast starts with the closing one, so a message is
// built as SavedFirst, then the file path, then SavedLast, giving for example ... "shot.bmp" and
// to clipboard.
inline constexpr MsgPair SavedFirst{"Образ экрана прибора считан в файл \"",
                                    "The image display device is read to file \""};
inline constexpr MsgPair SavedLast{"\" и буфер обмена", "\" and to clipboard"};
inline constexpr MsgPair NoImage{"Прибор не передал образ экрана",
                                 "The instrument sent no image of its screen"};
inline constexpr MsgPair WriteFailed{"Не удалось записать файл", "Cannot write the file"};
} // namespace ScreenMsg
