#pragma once
// Language files and message lookup. Two INI files, ProgramDir + "/Language/Russian.ini" and
// "/Language/English.ini", each with one section "Messages". The program completes them from its
// built-in table (never overwriting a non-empty value); every lookup reads the active file anew.
// A text with a line feed is stored escaped ("\n", see settings/SettingsIni.h) and reads back whole.
#include "settings/SettingsIni.h"

#include <QString>
#include <span>

struct LangEntry {
    const char* key;
    const char* ru; // UTF-8
    const char* en; // UTF-8
};

// The 90 built-in keys in the order in which they are written (the statistics keys last).
std::span<const LangEntry> LangTable();
// The built-in text of a key (0 Russian, 1 English); empty for an unknown key. Case-insensitive.
QString builtInLangText(const QString& key, int languageIndex);

inline const QString LangSection = QStringLiteral("Messages");

// Path of the active language file; empty until a language is chosen.
extern QString LangFilePath;

QString languageFolder();                         // ProgramDir + "/Language/"
QString langFilePathFor(int languageIndex);       // .../Russian.ini or .../English.ini
QString reportResourcePathFor(int languageIndex); // .../Russian.frc or .../English.frc

// Completes one key in both files: an absent or empty value gets its default. False when a
// write was refused.
bool CheckLangMessage(IniSettings& rusFile, IniSettings& engFile, const QString& section, const QString& key,
                      const QString& ruDefault, const QString& enDefault);
// Completes both language files from the built-in table, in table order. False when a write
// was refused (the remaining keys are still tried).
bool CreateLangFiles();

// The text of a key in the active language file; an empty value first completes both files.
// Unknown key or unwritable files: empty text. With no active file (no language chosen yet) the
// built-in text of LanguageIndex is returned and no file is touched.
QString GetLangMessage(const QString& key);
