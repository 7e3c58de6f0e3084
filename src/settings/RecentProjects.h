#pragma once
// The recent-projects list of the File menu: up to eight project files, newest first, kept in
// the settings file (section Projects, keys ProjectFile1 ... ProjectFile8; an empty value is a free
// position). Free positions are always at the end. Paths are compared exactly (letter case
// included) and never normalised. Every change writes all eight keys at once.
#include "core/Messages.h"

#include <QString>
#include <array>

class IniSettings;

inline constexpr MsgPair MsgHistoryCleared{"Список открытых проектов очищен",
                                           "List of open projects cleared"};

class RecentProjects {
public:
    static constexpr int kCount = 8;

    explicit RecentProjects(IniSettings& ini) : ini_(ini) {}

    // Reads the eight keys; gaps between stored values are closed in memory.
    void FillLastOpened();
    // Puts `path` at position 1 (moving it up when it is listed, dropping position 8 otherwise),
    // writes the keys and sets LastProjectDir to the path's folder (written to the settings when
    // that folder exists). False when a write was refused (lastError()).
    bool NewLastOpened(const QString& path);
    // Removes `path` when it is listed; the keys are written either way.
    bool DelLastOpened(const QString& path);
    // Empties the list and writes the eight keys empty.
    bool Clear();

    // Position k (0-based) of the list; empty when free.
    const QString& at(int k) const { return paths_[std::size_t(k)]; }
    int size() const;
    bool isEmpty() const { return paths_[0].isEmpty(); }
    QString lastError() const { return lastError_; }

private:
    bool writeKeys();

    IniSettings& ini_;
    std::array<QString, kCount> paths_{};
    QString lastError_;
};

// The menu caption that shows `path` as it is: Qt takes a single "&" as a mnemonic mark, so each
// "&" of the path is doubled.
QString recentProjectCaption(const QString& path);
// Turns a menu caption back into its text: a doubled "&&" stands for one "&", any other "&" is a
// mnemonic mark (the menu or the desktop may add them) and is dropped.
QString StripAmpersands(const QString& caption);
