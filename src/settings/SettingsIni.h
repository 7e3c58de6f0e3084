#pragma once
// The program's settings file: an INI file beside the executable. Every write goes to the
// file at once. The text of a file is kept after it was read or written and read again only when
// the file's size or modification time changed, so lookups in a large unchanged file stay cheap
// and edits made outside the program are still seen. Value forms: integers as decimal text, booleans as 1/0
// (read as integer, non-zero = true), strings unchanged. Missing or unreadable -> default.
//
// File rules of this reader/writer (shared by the settings file and the language files):
// - sections and keys keep their file order; section and key names are compared without
//   regard to letter case; the first of duplicate sections or keys wins;
// - text is UTF-8 (a UTF-8 or UTF-16LE byte-order mark is honoured and kept on rewrite);
//   a line that is not valid UTF-8 is read as Windows-1251, so files written by an 8-bit
//   Windows editor keep their Cyrillic letters;
// - lines without "=" and other junk are ignored on reading and kept on rewriting;
// - a value keeps its trailing blanks; blanks right after "=" are skipped;
// - values are stored escaped so that every text reads back whole: "\\" for a backslash,
//   "\n" for a line feed, "\r" for a carriage return, "\t" for a tab, "\s" for a blank at
//   the start of the value. Any other backslash is read literally (so "C:\Data" stays).
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

class IniSettings {
public:
    explicit IniSettings(const QString& filePath);

    const QString& filePath() const { return filePath_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // True when the key is present (an empty value included).
    bool ValueExists(const QString& section, const QString& key) const;
    // The keys of a section in file order (the first section of that name).
    QStringList ReadSectionKeys(const QString& section) const;

    // Each write re-reads the file, changes the one value and writes the file back.
    // False when the file system refuses; lastError() then says "Unable to write to <file>: <reason>".
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);
    // Several values of one section in one rewrite of the file (same result as one WriteString each).
    bool WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values);

    QString lastError() const { return lastError_; }

private:
    QString filePath_;
    QString lastError_;
};

// The one settings object of the running program (owned by the main window).
extern IniSettings* SettingsIni;

// Escaping of stored values (see above); exposed for tests and tools.
QString iniEscapeValue(const QString& value);
QString iniUnescapeValue(const QString& stored);
