/*
 * Stores the program folder and title, and joins paths.
 */
#include "core/Paths.h"

QString ProgramDir;
QString ApplicationTitle = QStringLiteral("talvosb7");

QString joinPath(const QString& dir, const QString& name) {
    if (dir.isEmpty())
        return name;
    // A trailing slash is not doubled: "a/" and "b" give "a/b".
    if (dir.endsWith(QLatin1Char('/')))
        return dir + name;
    return dir + QLatin1Char('/') + name;
}
