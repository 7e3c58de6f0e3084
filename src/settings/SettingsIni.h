#pragma once
// The program's settings file: an INI file beside the executable. Every write goes to the
// file at once (nothing is cached). Value forms: integers as decimal text, booleans as 1/0
// (read as integer, non-zero = true), strings unchanged. Missing or unreadable -> default.
#include <QString>

class IniSettings {
public:
    explicit IniSettings(const QString& filePath);

    const QString& filePath() const { return filePath_; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Each write re-reads the file, changes the one value and writes the file back.
    // False when the file system refuses; lastError() then says "Unable to write to <file>".
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

    QString lastError() const { return lastError_; }

private:
    QString filePath_;
    QString lastError_;
};

// The one settings object of the running program (owned by the main window).
extern IniSettings* SettingsIni;
