#include "lang/LangFiles.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/UserFolders.h"

#include <array>

QString LangFilePath;

namespace {
constexpr auto Table = std::to_array<LangEntry>({
    {"Title", "Талво-СБ.7", "Talvo-SB.7"},
    {"File", "Файл", "File"},
    {"NewProj", "Новый проект", "New project"},
    {"Open", "Открыть проект...", "Open project..."},
    {"Reopen", "Открыть последний...", "Last opened project..."},
    {"ClrLast", "Очистка списка", "Clearing the list"},
    {"Save", "Сохранить проект", "Save project"},
    {"SaveAs", "Сохранить проект как...", "Save project as..."},
    {"Close", "Закрыть проект", "Close project"},
    {"DelProj", "Удаление проекта", "Delete project"},
    {"Report", "Печать отчета...", "Print Report..."},
    {"Exit", "Выход", "Exit"},
    {"Edit", "Правка", "Edit"},
    {"Undo", "Отменить", "Undo"},
    {"Redo", "Вернуть", "Redo"},
    {"UndoHint", "Отмена последнего действия", "Undo the last action"},
    {"RedoHint", "Отмена отмены", "Redo"},
    {"Device", "Прибор", "Device"},
    {"GaugeRd", "Считать", "Read"},
    {"Screenshot", "Скриншот", "Screenshot"},
    {"MaterialParamEdit", "Редактирование параметров материалов", "Editing parameters of materials"},
    {"EEPROMRead", "Чтение EEPROM", "EEPROM read"},
    {"CopyAll", "Копировать таблицу в буфер", "Copy table to clipboard"},
    {"CopySel", "Копировать выделенное в буфер", "Copy selected to clipboard"},
    {"SortUp", "Сортировка таблицы в порядке возрастания", "Sort table ascending"},
    {"SortDn", "Сортировка таблицы в порядке убывания", "Sort table descending"},
    {"SortBlUp", "Сортировка выделенного в порядке возрастания", "Sort block ascending"},
    {"SortBlDn", "Сортировка выделенного в порядке убывания", "Sort block descending"},
    {"DelLines", "Удалить выделенные строки", "Delete selected rows"},
    {"Param", "Параметры", "Parameters"},
    {"RepParam", "Отчет", "Report"},
    {"AddProjCmnt", "Добавлять комментарий проекта", "Add a comment project"},
    {"AddCmnts", "Добавлять комментарии результатов", "Add comments results"},
    {"AutoWidth", "Автоустановка ширины столбцов", "Auto-Set Column Width"},
    {"Language", "Язык (Language)", "Language (Язык)"},
    {"LangRus", "Русский (Russian)", "Russian (Русский)"},
    {"LangEng", "Английский (English)", "English (Английский)"},
    {"Help", "Помощь", "Help"},
    {"HelpChm", "Помощь", "Help"},
    {"About", "О программе...", "About..."},
    {"TabComment", "Описание проекта", "Comments to project"},
    {"TabOS", "Отрыв-Скол", "Break-Chip"},
    {"Num", "Номер", "Number"},
    {"Date", "Дата", "Date"},
    {"Time", "Время", "Time"},
    {"Material", "Материал", "Material"},
    {"Fkn", "F, кН", "F, kN"},
    {"Fkgs", "F, кгс", "F, kgf"},
    {"Rmpa", "R, МПа", "R, MPa"},
    {"Rkgscm", "R, кгс/см2", "R, kgf/cm2"},
    {"Bx", "Bф", "Bf"},
    {"Slip", "Проск., мм", "Slip, mm"},
    {"Anchor", "Анкер", "Anchor"},
    {"Hardening", "Твердение", "Hardening"},
    {"HardClass", "Класс прочности", "Hardness class"},
    {"CrushStone", "Заполнитель", "Crushed stone"},
    {"Comment", "Комментарий", "Comment"},
    {"ReportTitle", "Талво-СБ.7. Измерения силы вырыва анкера. ",
     "Talvo-SB.7. Measurement of anchor breakage strength. "},
    {"ParReaded", "Параметры считаны", "Param Readed"},
    {"ParWrited", "Параметры записаны", "Param Writed"},
    {"NoData", "Нет данных для копирования", "No data to copy"},
    {"ErrReadFile", "Ошибка чтения файла архива", "Read error"},
    {"ErrWriteFile", "Ошибка записи файла архива", "Write error"},
    {"ResDeleted", "Выделенные результаты удалены", "The selected results deleted"},
    {"RdEEPROM", "Чтение содержимого EEPROM", "Reading the contents of EEPROM"},
    {"EEPROMReaded", "Чтение содержимого EEPROM завершено", "Reading the contents of EEPROM is complete"},
    {"ErrSaveFile1", "Программе не удалось сохранить файл ", "Can't save file "},
    {"ErrSaveFile2", "\nПовторить попытку записи?", "\nRetry write attempt?"},
    {"frmStatusCaption", "История сообщений в статус-строке", "History of posts in the status bar"},
});
static_assert(Table.size() == 69);
} // namespace

std::span<const LangEntry> LangTable() {
    return Table;
}

QString builtInLangText(const QString& key, int languageIndex) {
    for (const LangEntry& e : Table)
        if (key.compare(QLatin1String(e.key), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(languageIndex == 0 ? e.ru : e.en);
    return {};
}

QString languageFolder() {
    return joinPath(settingsFolder(), QStringLiteral("Language/"));
}

QString langFilePathFor(int languageIndex) {
    return languageFolder() +
           (languageIndex == 0 ? QStringLiteral("Russian.ini") : QStringLiteral("English.ini"));
}

QString reportResourcePathFor(int languageIndex) {
    return languageFolder() +
           (languageIndex == 0 ? QStringLiteral("Russian.frc") : QStringLiteral("English.frc"));
}

bool CheckLangMessage(IniSettings& rusFile, IniSettings& engFile, const QString& section, const QString& key,
                      const QString& ruDefault, const QString& enDefault) {
    bool ok = true;
    if (rusFile.ReadString(section, key, QString()).isEmpty())
        ok = rusFile.WriteString(section, key, ruDefault) && ok;
    if (engFile.ReadString(section, key, QString()).isEmpty())
        ok = engFile.WriteString(section, key, enDefault) && ok;
    return ok;
}

bool CreateLangFiles() {
    // The same result as CheckLangMessage for every row in table order, with one rewrite per file.
    bool ok = true;
    for (int lang : {0, 1}) {
        IniSettings file(langFilePathFor(lang));
        QList<std::pair<QString, QString>> missing;
        for (const LangEntry& e : Table) {
            const QString key = QString::fromLatin1(e.key);
            if (file.ReadString(LangSection, key, QString()).isEmpty())
                missing.append({key, QString::fromUtf8(lang == 0 ? e.ru : e.en)});
        }
        if (!missing.isEmpty())
            ok = file.WriteStrings(LangSection, missing) && ok;
    }
    return ok;
}

QString GetLangMessage(const QString& key) {
    if (LangFilePath.isEmpty())
        return builtInLangText(key, LanguageIndex);
    const IniSettings file(LangFilePath);
    QString text = file.ReadString(LangSection, key, QString());
    if (text.isEmpty()) {
        CreateLangFiles();
        text = file.ReadString(LangSection, key, QString());
    }
    // A file that cannot be written (read-only program folder, no language folder) would leave
    // every menu blank: show the built-in text of the key instead.
    if (text.isEmpty())
        text = builtInLangText(key, LanguageIndex);
    return text;
}
