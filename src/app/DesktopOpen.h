#pragma once
// Project files handed over by the desktop: named on the command line (a double click in the file
// manager) or dropped on the main window.
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class TForm1;

// The project file named among the program's arguments (the first that is not an option; a
// "file:" address is taken as its local file), absolute; empty when there is none.
QString ProjectFileArgument(const QStringList& arguments);
// The project files among dropped addresses (local files ending ".talvoprj", any letter case).
QStringList DroppedProjectFiles(const QList<QUrl>& urls);
// At start, after the main window is shown: opens the project the arguments name.
void OpenProjectArgument(TForm1& form, const QStringList& arguments);
