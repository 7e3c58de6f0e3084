#pragma once
// Where the program keeps the files it writes. A program whose folder is writable and not an
// installed one (a build tree, a portable copy) keeps everything beside itself: the settings file,
// the language folder, the USB log, EEPROM dumps, screen pictures and the "Project" folder. An
// installed program (its folder not writable, or a "../share/talvosb7" folder beside it) uses the
// user's folders instead:
//   settings file and Language/   QStandardPaths::AppConfigLocation  (~/.config/talvosb7)
//   USB log, dumps, pictures      QStandardPaths::AppDataLocation    (~/.local/share/talvosb7)
//   default project folder        the documents folder + "/TalvoSB7 Projects/"
// The program's read-only data (the manual, the about box's contacts) lie in the data folder:
// the program folder itself, or "../share/talvosb7" of an installed program.
#include <QString>

struct ProgramFolders {
    bool perUser = false;
    QString config;   // settings file and the Language folder
    QString data;     // USB log, EEPROM dumps, screen pictures
    QString projects; // default project folder, with a final "/"
    QString share;    // read-only data of the program (manual, contacts)
};

// Decides the folders for a program in `programDir`. Per-user folders are created (with their
// parents) when missing; a failure is left for the first write to report.
ProgramFolders decideProgramFolders(const QString& programDir);

// The folders in force; until set (and whenever they are not per-user), everything lies beside
// ProgramDir.
void setProgramFolders(const ProgramFolders& folders);

QString settingsFolder();       // the settings file's folder
QString userDataFolder();       // the USB log's, the dumps' and the pictures' folder
QString defaultProjectFolder(); // with a final "/"
QString programDataFolder();    // the manual and other read-only data
