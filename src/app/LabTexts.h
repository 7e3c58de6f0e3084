/*
 * Each MsgPair holds a Russian text first and its English text second. Placeholders are filled
 * with QString::arg in the order given in the comment above each text. Both languages must
 * therefore keep the same numbered placeholders, even where the English text puts them in another
 * order. Several texts are shown followed by a newline and an error text from the archive, so they
 * are written as one-line headings.
 */
#pragma once
// Texts of the lab archive's commands and windows (the menu items' captions are language keys
// "LabPublish", "LabArchive" and "LabSettings").
#include "core/Messages.h"

// Publishing the open project.
inline constexpr MsgPair MsgLabNoProject{"Откройте проект, чтобы передать его в лабораторный архив",
                                         "Open a project to publish it to the lab archive"};
// The text asks a question whose negative answer is spelled out in parentheses, so that line must
// match the prompt's button in each language.
inline constexpr MsgPair MsgLabSaveFirst{
    "Проект изменен. Сохранить его и передать в лабораторный архив?\n(\"Нет\" - не передавать)",
    "The project has unsaved changes. Save it and publish it to the lab archive?\n(\"No\" - do not publish)"};
inline constexpr MsgPair MsgLabNotSaved{
    "Проект не сохранен, поэтому не передан в лабораторный архив",
    "The project is not saved, so it was not published to the lab archive"};
// %1 project name, %2 added, %3 matched
inline constexpr MsgPair MsgLabPublished{
    "Проект \"%1\" передан в лабораторный архив: добавлено %2, совпало %3",
    "Project \"%1\" published to the lab archive: added %2, matched %3"};
// %1 damaged records left out
inline constexpr MsgPair MsgLabDamagedLeftOut{"Поврежденные записи не переданы: %1",
                                              "Damaged records left out: %1"};
inline constexpr MsgPair MsgLabNotPublished{"Проект не передан в лабораторный архив",
                                            "The project was not published to the lab archive"};
// Lists what still works with a read-only role, since only publishing needs write access.
inline constexpr MsgPair MsgLabReadOnly{"Лабораторный архив открыт только для чтения: передавать проекты "
                                        "может только пользователь (роль) с правом "
                                        "записи. Просмотр, фильтры, экспорт и отчет доступны.",
                                        "The lab archive is read-only for you: only a user (role) allowed to "
                                        "write can publish projects. Listing, "
                                        "filters, export and reports work."};
// testConnection shows this with a newline and the reason the archive did not open.
inline constexpr MsgPair MsgLabCannotOpen{"Лабораторный архив недоступен",
                                          "The lab archive cannot be reached"};

// The address dialog (Parameters > Lab archive...).
inline constexpr MsgPair MsgLabSettingsCaption{"Лабораторный архив", "Lab archive"};
// The dialog sets this label to plain text, so the "..." and "://" are shown as written.
inline constexpr MsgPair MsgLabUrlLabel{"Адрес базы данных (sqlite:ПУТЬ или postgresql://...):",
                                        "Database address (sqlite:PATH or postgresql://...):"};
// %1 the default address
inline constexpr MsgPair MsgLabUrlDefault{"Пустой адрес - файл по умолчанию: %1",
                                          "An empty address means the default file: %1"};
// %1 the address named by the environment
inline constexpr MsgPair MsgLabUrlEnvironment{
    "Задана переменная окружения TALVOSB7_LAB_DB, она действует вместо этой настройки: %1",
    "The environment variable TALVOSB7_LAB_DB is set and is used instead of this setting: %1"};
inline constexpr MsgPair MsgLabTest{"Проверить соединение", "Test connection"};
// checkUrl shows this as a warning, and the address is neither tested nor stored.
inline constexpr MsgPair MsgLabPassword{
    "Пароль в адресе не сохраняется. Уберите его из адреса и укажите в файле ~/.pgpass (или в файле служб "
    "PostgreSQL, pg_service.conf).",
    "A password is never stored with the address. Leave it out of the address and put it in ~/.pgpass (or in "
    "PostgreSQL's service file, pg_service.conf)."};
// Followed by a newline and the parser's own error text.
inline constexpr MsgPair MsgLabBadUrl{"Адрес базы данных не распознан",
                                      "The database address is not understood"};
// %1 address, %2 projects, %3 results
inline constexpr MsgPair MsgLabConnected{"Соединение с %1 установлено: проектов %2, результатов %3",
                                         "Connected to %1: %2 projects, %3 results"};
// The leading space is needed because the dialog appends this directly to the MsgLabConnected
// text.
inline constexpr MsgPair MsgLabConnectedReadOnly{" (только чтение)", " (read-only)"};

// The lab archive window.
inline constexpr MsgPair MsgLabWindowCaption{"Лабораторный архив", "Lab archive"};
inline constexpr MsgPair MsgLabMaterial{"Материал:", "Material:"};
inline constexpr MsgPair MsgLabProject{"Проект:", "Project:"};
inline constexpr MsgPair MsgLabFrom{"С:", "From:"};
inline constexpr MsgPair MsgLabTo{"По:", "To:"};
inline constexpr MsgPair MsgLabCommentText{"Комментарий содержит:", "Comment contains:"};
inline constexpr MsgPair MsgLabAll{"(все)", "(all)"};
// The same in both languages.
inline constexpr MsgPair MsgLabAnyDate{"-", "-"};
inline constexpr MsgPair MsgLabApply{"Применить", "Apply"};
inline constexpr MsgPair MsgLabExport{"Экспорт CSV...", "Export CSV..."};
inline constexpr MsgPair MsgLabReport{"Отчет...", "Report..."};
inline constexpr MsgPair MsgLabReload{"Обновить", "Reload"};
inline constexpr MsgPair MsgLabClose{"Закрыть", "Close"};
inline constexpr MsgPair MsgLabResultsTab{"Результаты", "Results"};
// %1 count, %2 address
inline constexpr MsgPair MsgLabCount{"Результатов: %1 (%2)", "Results: %1 (%2)"};
inline constexpr MsgPair MsgLabReading{"Чтение лабораторного архива...", "Reading the lab archive..."};
inline constexpr MsgPair MsgLabQueryFailed{"Запрос к лабораторному архиву не выполнен",
                                           "The query to the lab archive failed"};
inline constexpr MsgPair MsgLabNoResults{"Нет результатов для этого фильтра", "No results match the filter"};
inline constexpr MsgPair MsgLabCsvFilter{"Текст CSV (*.csv)", "CSV text (*.csv)"};
// %1 count, %2 file
inline constexpr MsgPair MsgLabExported{"Результатов экспортировано: %1, файл %2",
                                        "%1 results exported to %2"};
inline constexpr MsgPair MsgLabReportTitle{"Лабораторный архив", "Lab archive"};
// %1 count
inline constexpr MsgPair MsgLabReportDone{"Сформирован отчет по лабораторному архиву: результатов %1",
                                          "Report made of the lab archive: %1 results"};
