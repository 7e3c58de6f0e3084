/*
 * Decides where the program keeps its writable and read-only files, and stores that choice in a
 * file-local record that the four folder getters read. decideProgramFolders counts a program as
 * per-user when a "../share/talvosb7" folder lies beside it or its own folder is not a writable
 * directory. Its result counts only after it is handed to setProgramFolders. Until then the
 * default record is not per-user, so every getter answers from ProgramDir.
 */
#include "core/UserFolders.h"

#include "core/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
ProgramFolders Current;

// Adds a slash only when one is missing: "a/b" becomes "a/b/", while "a/b/" stays as it is.
QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

ProgramFolders decideProgramFolders(const QString& programDir) {
    ProgramFolders f;
    const QString installedShare = QDir::cleanPath(programDir + QStringLiteral("/../share/talvosb7"));
    const bool installed = QFileInfo(installedShare).isDir();
    const QFileInfo dir(programDir);
    // For example, "/opt/x/bin" with "/opt/x/share/talvosb7" present is per-user even when
    // "/opt/x/bin" is writable.
    f.perUser = installed || !(dir.isDir() && dir.isWritable());
    f.share = installed ? installedShare : programDir;
    if (!f.perUser) {
        f.config = programDir;
        f.data = programDir;
        f.projects = joinPath(programDir, QStringLiteral("Project/"));
        return f;
    }
    f.config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    f.data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    f.projects = withSlash(joinPath(documents, QStringLiteral("TalvoSB7 Projects")));
    QDir().mkpath(f.config);
    QDir().mkpath(f.data);
    // Only the documents folder is created here; the "TalvoSB7 Projects" folder inside it is not.
    QDir().mkpath(documents);
    return f;
}

void setProgramFolders(const ProgramFolders& folders) {
    Current = folders;
}

// Folders beside the program follow ProgramDir as it is now (tests move it).
QString settingsFolder() {
    return Current.perUser ? Current.config : ProgramDir;
}

QString userDataFolder() {
    return Current.perUser ? Current.data : ProgramDir;
}

QString defaultProjectFolder() {
    return Current.perUser ? Current.projects : joinPath(ProgramDir, QStringLiteral("Project/"));
}

QString programDataFolder() {
    return Current.perUser ? Current.share : ProgramDir;
}
