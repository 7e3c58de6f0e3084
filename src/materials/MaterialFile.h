#pragma once
// The material parameter file "MaterialsParam.bin": a 76-byte Windows-1251 header (a Russian and
// an English line) followed by the 272-byte block, and the load and save procedures of the
// materials window with their message boxes.
#include "core/SafeFile.h"
#include "materials/MaterialParam.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class IniSettings;
class Prompter;
class StatusSink;

inline constexpr int kMaterialFileHeaderSize = 76;
inline constexpr int kMaterialFileSize = kMaterialFileHeaderSize + kMaterialParamSize; // 348
inline constexpr const char* kMaterialFileName = "MaterialsParam.bin";

// The 76 header bytes.
const QByteArray& MaterialFileHeader();

enum class MaterialFileRead { Ok, OpenFailed, Short, InvalidHeader };
// Reads the header and the block. The block changes only when the whole file was read: a failure
// never leaves bytes of the file in it. Bytes after the block are not looked at.
MaterialFileRead ReadMaterialFile(const QString& path, MaterialParam& block);
// Writes header and block as a new file that replaces `path` only once it is complete; a failure
// (with the system's reason) leaves `path` as it was.
FileResult WriteMaterialFile(const QString& path, const MaterialParam& block);

// What the two procedures need of the program: the questions, the status line, the settings file
// (Config/LastReadPath; may be null) and the filters of the file dialogs.
struct MaterialFileContext {
    Prompter& prompter;
    StatusSink& status;
    IniSettings* settings = nullptr;
    QStringList filters;
};

// "From file": open dialog, file checks with their boxes; on success the block holds the file's
// content and the status line names the file. A block whose checksums do not match is loaded as
// it is after a warning that names the damaged part (CheckMaterialParamCrcs tells the caller).
// The caller refills its table.
bool LoadMaterialParamFile(MaterialFileContext& context, MaterialParam& block);
// "To file": save dialog (".bin" appended and the dialog shown again), create and write with their
// boxes; the caller has filled the block from its table. No partial file is left behind.
bool SaveMaterialParamFile(MaterialFileContext& context, const MaterialParam& block);

// Texts of the procedures.
namespace MaterialMsg {
inline constexpr MsgPair OpenTitle{"Открыть файл...", "Open file..."};
inline constexpr MsgPair SaveTitle{"Сохранить как...", "Save as..."};
inline constexpr MsgPair CantOpen{"Не могу открыть файл", "I can not open the file"};
inline constexpr MsgPair ReadError{"Ошибка чтения файла", "Error reading file"};
inline constexpr MsgPair InvalidData{"Файл содержит неверные данные", "This file contains invalid data"};
inline constexpr MsgPair ReadFromFile{"Параметры материалов считаны из файла \"",
                                      "Material parameters are read from a file \""};
inline constexpr MsgPair CantCreate{"Не могу создать файл \"", "Can't create file \""};
inline constexpr MsgPair WrittenToFile{"Параметры материалов записаны в файл \"",
                                       "Material parameters are written to a file \""};
inline constexpr MsgPair DamagedLoaded{
    "Таблица показывает файл как есть: проверьте её перед записью в прибор.",
    "The table shows the file as it is: check it before writing it to the "
    "instrument."};
inline constexpr MsgPair WriteError{"Ошибка записи файла\n\"", "File write error.\n\""};
} // namespace MaterialMsg
