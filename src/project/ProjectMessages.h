#pragma once
// Built-in message pairs of project storage (workspace, archive, project file and commands).
#include "core/Messages.h"

inline constexpr MsgPair MsgNoTempFolder{
    "Программе не удалось создать временную папку для работы.\nПродолжение работы с проектом невозможно",
    "Can't create temp folder.\nCannot continue."};
inline constexpr MsgPair MsgFileExists{"Файл существует. Перезаписать?", "File exists. Overwrite?"};
inline constexpr MsgPair MsgCantOpenProject{
    "Программе не удалось открыть файл проекта.\nПродолжение работы с проектом невозможно",
    "Can't open project file.\nCannot continue."};
inline constexpr MsgPair MsgProjectDamaged{
    "Нарушена структура файла проекта.\nПродолжение работы с проектом невозможно",
    "Project file is damaged.\nCannot continue."};
inline constexpr MsgPair MsgCantCreateTemp{
    "Программе не удалось создать временный файл для работы с проектом.\nПродолжение работы с проектом "
    "невозможно",
    "Can't create temporary file to work with project.\nCannot continue."};
inline constexpr MsgPair MsgCantCopyProject{
    "Программе не удалось скопировать данные проекта во временный файл.\nПродолжение работы с проектом "
    "невозможно",
    "Can't copy project file data to temporary file.\nCannot continue."};
// A project file that this user may not replace: the status line on opening it, and the error box of
// Save (on the line after the file name), which offers Save As.
inline constexpr MsgPair MsgReadOnlyOpened{
    "Файл проекта доступен только для чтения: изменения сохраняет \"Сохранить проект как...\"",
    "The project file is read-only: \"Save project as...\" keeps the changes"};
inline constexpr MsgPair MsgReadOnlyReason{"файл доступен только для чтения", "the file is read-only"};
inline constexpr MsgPair MsgOfferSaveAs{"Сохранить проект под другим именем?",
                                        "Save the project under another name?"};
inline constexpr MsgPair MsgDataChanged{"Данные были изменены. Сохранить изменения?",
                                        "Data has changed. Do you want to save changes?"};
inline constexpr MsgPair MsgCantReadWorkspace{"Не удалось прочитать файлы проекта во временной папке",
                                              "The project's files in the temporary folder cannot be read"};
inline constexpr MsgPair MsgCantOpenFile{"Не могу открыть файл ", "Can not open file "};
inline constexpr MsgPair MsgCantRenameFile{"Не могу переименовть файл ", "Can not rename file "};
inline constexpr MsgPair MsgRenameTo{"\" в \"", "\" to \""};

// Status texts and questions of the project commands; a name goes where a text is split.
inline constexpr MsgPair MsgNewProjectCreated{"Создан новый проект \"", "New project created \""};
inline constexpr MsgPair MsgOpenedProject{"Открыт проект \"", "Opened project \""};
inline constexpr MsgPair MsgProjectSaved{"Проект сохранен", "Project saved"};
inline constexpr MsgPair MsgProjectWord{"Проект \"", "Project \""};
inline constexpr MsgPair MsgSavedAs{"\" сохранен как \"", "\" saved as \""};
inline constexpr MsgPair MsgClosedTail{"\" закрыт", "\" closed"};
inline constexpr MsgPair MsgDeletedTail{"\" удален", "\" deleted"};
inline constexpr MsgPair MsgNewCommandQuestion{"Данные были изменены\nСохранить изменения?",
                                               "Data has changed.\nDo you want to save changes?"};
inline constexpr MsgPair MsgDeleteQuestion{"Удалить проект без возможности восстановления?\nВы уверены?",
                                           "Delete project permanently?\nAre you sure?"};
// The two filters of the project dialogs.
inline constexpr MsgPair MsgProjectFilter{"Файлы проекта (*.talvoprj)", "Projects files (*.talvoprj)"};
inline constexpr MsgPair MsgAllFilesFilter{"Все файлы (*.*)", "All files (*.*)"};

// Added to MsgCantCreateTemp when an undo or redo cannot restore the project.
inline constexpr MsgPair MsgRecommendSaveAs{
    "Рекомендуется сохранить проект под новым именем и открыть его повторно.",
    "It is recommended to save the project under a new name and open it again."};

// A read stopped because a result could not be stored in the workspace; followed by the system's
// reason (for instance "No space left on device").
inline constexpr MsgPair MsgStoreFailed{
    "Результаты не удалось записать во временный файл проекта, чтение прервано.\nРезультаты, "
    "считанные до этого, сохранены в проекте. Причина: ",
    "The results could not be written to the project's temporary file; the read was stopped.\n"
    "The results read before that are kept in the project. Reason: "};

// Opening a project file that holds more than its header declares; %1 is the number of bytes.
inline constexpr MsgPair MsgIgnoredBytes{
    "Файл проекта содержит %1 байт сверх объявленного содержимого: они не прочитаны, и при сохранении "
    "проекта будут удалены",
    "The project file holds %1 bytes beyond its declared content: they were ignored and saving the "
    "project will drop them"};

// A read with no project open could make no project file in the projects folder nor in the
// default one; followed by the folder.
inline constexpr MsgPair MsgNoProjectForRead{"Не удалось создать проект для чтения в папке ",
                                             "Can't create a project for the read in the folder "};

// Start-up after a run that ended with unsaved changes: %1 the project file's full path, %2 the
// time of its last change.
inline constexpr MsgPair MsgRecoverQuestion{
    "Программа завершилась, когда в проекте \"%1\" были несохраненные изменения (%2). Восстановить их?",
    "The program ended while project \"%1\" had unsaved changes (%2). Recover them?"};
inline constexpr MsgPair MsgRecovered{"Восстановлен проект \"", "Recovered project \""};
// The first save of a recovered project, when its file was changed after the crash: %1 the full
// path, %2 the time of that change.
inline constexpr MsgPair MsgRecoveredTargetChanged{
    "Файл проекта \"%1\" был изменен после завершения программы (%2). Заменить его восстановленным "
    "проектом?",
    "The project file \"%1\" was changed after the program ended (%2). Replace it with the recovered "
    "project?"};

// A write of the comment file failed; the comments stay in memory and are written later. Followed
// by a line with the file and the system's reason.
inline constexpr MsgPair MsgCommentWriteFailed{
    "Комментарии не удалось записать во временный файл проекта. Они сохранены в памяти и будут "
    "записаны позже; до тех пор сохранить проект нельзя.",
    "The comments could not be written to the project's temporary file. They are kept in memory and "
    "written later; until then the project cannot be saved."};

// Delete Project could not remove the project file: %1 the file, %2 the system's reason. The
// project stays open.
inline constexpr MsgPair MsgProjectNotDeleted{"Файл проекта \"%1\" не удалось удалить: %2",
                                              "The project file \"%1\" could not be deleted: %2"};

// Row deletion that did not happen, and one whose new archive could not be put in place (%1 the
// file that holds it).
inline constexpr MsgPair MsgRowsNotDeleted{"Выделенные результаты не удалены",
                                           "The selected results were not deleted"};
inline constexpr MsgPair MsgRowsDeleteCancelled{"Удаление отменено, выделенные результаты не удалены",
                                                "Deleting cancelled: the selected results were not deleted"};
inline constexpr MsgPair MsgArchiveLeftInTemp{
    "Архив проекта не удалось заменить новым; его новое содержимое находится в файле \"%1\"",
    "The project's archive could not be replaced by its new version, which is in the file \"%1\""};

// Undo and redo snapshots that could not be written; each followed by a line with the file and
// the system's reason.
inline constexpr MsgPair MsgUndoStepNotKept{
    "Снимок проекта для отмены не удалось записать: эту операцию отменить будет нельзя.",
    "The project's snapshot for Undo could not be written: this operation cannot be undone."};
inline constexpr MsgPair MsgStateOnShowNotKept{
    "Текущее состояние проекта не удалось записать для возврата: отмена или возврат не выполнены.",
    "The project's current state could not be written for Redo: nothing was undone or redone."};

// Opening a project whose archive holds records with a broken checksum; %1 is their number.
inline constexpr MsgPair MsgDamagedRecordsKept{
    "Поврежденных записей в архиве проекта: %1. Они сохраняются в проекте, но не показываются",
    "Damaged records in the project's archive: %1. They are kept in the project but not shown"};

// Why a file given to the merge is not taken (the reason after the file name).
inline constexpr MsgPair MsgNotAProject{"файл не является проектом", "the file is not a project"};
inline constexpr MsgPair MsgProjectCutOff{"файл короче, чем указано в его заголовке",
                                          "the file is shorter than its header says"};
inline constexpr MsgPair MsgNoProjectOpen{"проект не открыт", "no project is open"};
// File menu: other project files merged into the open one.
inline constexpr MsgPair MsgMergeProject{"Объединить с проектом…", "Merge project…"};
inline constexpr MsgPair MsgMergeNeedsProject{"Откройте или создайте проект, в который войдут результаты",
                                              "Open or create the project that is to take the results"};
// The status text after a merge: "Results merged from projects (<read>, added <added>)".
inline constexpr MsgPair MsgMergedFromProjects{"Результаты из проектов объединены",
                                               "Results merged from projects"};
