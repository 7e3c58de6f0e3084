/*
 * Supplies every interface text by key, from a built-in Russian/English table or from the active
 * language INI file, and fills missing keys into both files. Lookups go through GetLangMessage:
 * with no active file (LangFilePath empty) the table answers directly. Otherwise the file answers,
 * an empty answer first triggers CreateLangFiles, and the table is the last resort.
 * CreateLangFiles and CheckLangMessage only add a value where the stored one is absent or empty.
 * Path helpers build the per-language file names under the language folder.
 */
#include "lang/LangFiles.h"

#include "core/Messages.h"
#include "core/Paths.h"
#include "core/UserFolders.h"

#include <array>

// Shared with the language choice code, which sets it when a language is selected; while it stays
// empty GetLangMessage never opens a file.
QString LangFilePath;

namespace {
// Each row is key, Russian text, English text; the row order is the order in which CreateLangFiles
// appends missing keys to a file.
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
    {"TabStat", "Статистика", "Statistics"},
    {"StatAll", "Все результаты", "All results"},
    {"StatN", "n", "n"},
    {"StatUndef", "Не определено", "Not defined"},
    {"StatMean", "Rm", "Rm"},
    {"StatSd", "Sm", "Sm"},
    {"StatCv", "Vm, %", "Vm, %"},
    {"StatMin", "Rmin", "Rmin"},
    {"StatMax", "Rmax", "Rmax"},
    {"StatB95", "B95", "B95"},
    {"StatClass", "Класс", "Class"},
    {"StatUnitMpa", "МПа", "MPa"},
    {"StatUnitKgf", "кгс/см2", "kgf/cm2"},
    {"StatFormulas",
     "n - число результатов с определенной прочностью; \"Не определено\" - результаты с прочностью \"-\".\n"
     "Rm = ΣRi / n;   Sm = √(Σ(Ri - Rm)² / (n - 1)) при n ≥ 2;   Vm = Sm / Rm · 100 % при Rm > 0;\n"
     "B95 = Rm · (1 - 1,64 · Vm / 100);   класс - наибольший класс B, значение которого в МПа не больше "
     "B95.\n"
     "Ri - прочность результата, как ее вычисляет таблица, без округления; кгс/см2 = МПа · 10,19716212978.\n"
     "Гистограмма: ширина интервала 2 · IQR / ∛n (правило Фридмана-Диакониса), от 5 до 30 интервалов.",
     "n - results with a defined strength; \"Not defined\" - results whose strength is \"-\".\n"
     "Rm = ΣRi / n;   Sm = √(Σ(Ri - Rm)² / (n - 1)) for n ≥ 2;   Vm = Sm / Rm · 100 % for Rm > 0;\n"
     "B95 = Rm · (1 - 1.64 · Vm / 100);   class - the highest class B whose value in MPa does not exceed "
     "B95.\n"
     "Ri - the strength of a result as the table computes it, unrounded; kgf/cm2 = MPa · 10.19716212978.\n"
     "Histogram: bin width 2 · IQR / ∛n (Freedman-Diaconis rule), 5 to 30 bins."},
    {"StatHistogram", "Гистограмма прочности", "Histogram of strength"},
    {"StatByResult", "Прочность по результатам", "Strength by result"},
    {"StatCount", "Число результатов", "Number of results"},
    {"StatResultNo", "Результат", "Result"},
    {"StatSavePlot", "Сохранить график...", "Save plot..."},
    {"StatSelected", "Выделенные строки", "Selected rows"},
    {"AddStat", "Добавлять статистику", "Add statistics"},
    {"LabPublish", "Передать в лабораторный архив", "Publish to lab archive"},
    {"LabArchive", "Лабораторный архив", "Lab archive"},
    {"LabSettings", "Лабораторный архив...", "Lab archive..."},
});
// Compilation fails if a row is added or removed without changing this count.
static_assert(Table.size() == 93);
} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const LangEntry> LangTable() {
    return Table;
}

// Linear, case-insensitive search over the table: "newproj" finds "NewProj". Index 0 picks Russian
// and any other index picks English; a key not in the table gives an empty string.
QString builtInLangText(const QString& key, int languageIndex) {
    for (const LangEntry& e : Table)
        if (key.compare(QLatin1String(e.key), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(languageIndex == 0 ? e.ru : e.en);
    return {};
}

QString languageFolder() {
    // The language file names are appended to this string with no separator of their own.
    return joinPath(settingsFolder(), QStringLiteral("Language/"));
}

// Only 0 selects Russian.ini; every other index, including -1, selects English.ini.
QString langFilePathFor(int languageIndex) {
    return languageFolder() +
           (languageIndex == 0 ? QStringLiteral("Russian.ini") : QStringLiteral("English.ini"));
}

// Same rule as langFilePathFor: 0 is Russian.frc, anything else English.frc.
QString reportResourcePathFor(int languageIndex) {
    return languageFolder() +
           (languageIndex == 0 ? QStringLiteral("Russian.frc") : QStringLiteral("English.frc"));
}

bool CheckLangMessage(IniSettings& rusFile, IniSettings& engFile, const QString& section, const QString& key,
                      const QString& ruDefault, const QString& enDefault) {
    bool ok = true;
    // An empty stored value counts as missing, so a key present but blank is also rewritten with
    // the default.
    if (rusFile.ReadString(section, key, QString()).isEmpty())
        ok = rusFile.WriteString(section, key, ruDefault) && ok;
    if (engFile.ReadString(section, key, QString()).isEmpty())
        ok = engFile.WriteString(section, key, enDefault) && ok;
    return ok;
}

bool CreateLangFiles() {
    // The same result as CheckLangMessage for every row in table order, with one rewrite per file.
    bool ok = true;
    // Russian file first (0), then English (1); a failure on the first file does not stop the
    // second.
    for (int lang : {0, 1}) {
        IniSettings file(langFilePathFor(lang));
        // Collected pairs keep table order, so appended keys keep that order too.
        QList<std::pair<QString, QString>> missing;
        for (const LangEntry& e : Table) {
            const QString key = QString::fromLatin1(e.key);
            // Absent and empty values are treated alike, matching CheckLangMessage.
            if (file.ReadString(LangSection, key, QString()).isEmpty())
                missing.append({key, QString::fromUtf8(lang == 0 ? e.ru : e.en)});
        }
        // A complete file gets no write, so a lookup after a first completion does not rewrite
        // anything.
        if (!missing.isEmpty())
            ok = file.WriteStrings(LangSection, missing) && ok;
    }
    return ok;
}

QString GetLangMessage(const QString& key) {
    // Before any language is chosen this uses the global LanguageIndex; no file is read or
    // created.
    if (LangFilePath.isEmpty())
        return builtInLangText(key, LanguageIndex);
    const IniSettings file(LangFilePath);
    // The file is opened for every call; there is no cache between lookups.
    QString text = file.ReadString(LangSection, key, QString());
    if (text.isEmpty()) {
        // Completing the files fills this key and every other empty key in both languages; its
        // result is not checked here, because the second read decides.
        CreateLangFiles();
        text = file.ReadString(LangSection, key, QString());
    }
    // A file that cannot be written (read-only program folder, no language folder) would leave
    // every menu blank: show the built-in text of the key instead.
    if (text.isEmpty())
        text = builtInLangText(key, LanguageIndex);
    return text;
}
