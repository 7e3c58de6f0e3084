/*
 * Keeps the in-memory list of eight recent project paths in step with the settings file.
 * FillLastOpened loads and compacts the list, and the change methods edit positions in memory
 * before writeKeys stores all eight keys in one WriteStrings call, recording any failure reason in
 * lastError_. NewLastOpened also updates the shared LastProjectDir. The two free functions convert
 * between a path and its menu caption.
 */
#include "settings/RecentProjects.h"

#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"

#include <QFileInfo>
#include <QList>
#include <utility>

namespace {
QString projectKey(int k) {
    // Position 0 maps to ProjectFile1 and position 7 to ProjectFile8.
    return QStringLiteral("ProjectFile") + QString::number(k + 1);
}
} // namespace

void RecentProjects::FillLastOpened() {
    paths_.fill(QString());
    std::size_t next = 0;
    for (int k = 0; k < kCount; ++k) {
        const QString value = ini_.ReadString(SettingsNames::Projects, projectKey(k), QString());
        // Empty keys are skipped: with only ProjectFile3 set, its path lands at position 0.
        if (!value.isEmpty())
            paths_[next++] = value;
    }
}

int RecentProjects::size() const {
    int n = 0;
    while (n < kCount && !paths_[std::size_t(n)].isEmpty())
        ++n;
    return n;
}

bool RecentProjects::NewLastOpened(const QString& path) {
    std::size_t m = kCount - 1; // not listed: the last position drops out
    for (std::size_t k = 0; k < kCount; ++k) {
        if (paths_[k] == path) {
            m = k;
            break;
        }
    }
    // Example: for the list a, b, c and path c (m = 2), b moves to position 2, a to 1, and c goes
    // to 0.
    for (std::size_t k = m; k > 0; --k)
        paths_[k] = paths_[k - 1];
    paths_[0] = path;
    bool ok = writeKeys();

    const QFileInfo info(path);
    QString folder = info.path();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    LastProjectDir = folder;
    if (QFileInfo(folder).isDir() &&
        !ini_.WriteString(SettingsNames::Projects, QStringLiteral("LastProjectDir"), folder)) {
        // A failure of the key write has already set lastError_, so only a first failure is
        // recorded here.
        if (ok)
            lastError_ = ini_.lastError();
        ok = false;
    }
    return ok;
}

bool RecentProjects::DelLastOpened(const QString& path) {
    for (std::size_t k = 0; k < kCount; ++k) {
        if (paths_[k] != path)
            continue;
        for (std::size_t j = k; j + 1 < kCount; ++j)
            paths_[j] = paths_[j + 1];
        // The last position is emptied after the shift, which keeps free positions at the end.
        paths_[kCount - 1].clear();
        break;
    }
    return writeKeys();
}

bool RecentProjects::Clear() {
    paths_.fill(QString());
    return writeKeys();
}

bool RecentProjects::writeKeys() {
    QList<std::pair<QString, QString>> values;
    for (int k = 0; k < kCount; ++k)
        values.append({projectKey(k), paths_[std::size_t(k)]});
    lastError_.clear();
    if (ini_.WriteStrings(SettingsNames::Projects, values))
        return true;
    lastError_ = ini_.lastError();
    return false;
}

QString recentProjectCaption(const QString& path) {
    QString caption = path;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return caption;
}

QString StripAmpersands(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            text += caption[i];
            continue;
        }
        if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            text += QLatin1Char('&');
            ++i;
        }
    }
    return text;
}
