#pragma once
// Paths of the program's own files. All of them lie beside the executable.
#include <QString>

// Folder of the running executable, without a trailing separator. Set once at start-up;
// tests point it at a temporary folder.
extern QString ProgramDir;

// The application title used as the caption of message boxes.
extern QString ApplicationTitle;

// Joins a folder and a relative name with "/".
QString joinPath(const QString& dir, const QString& name);
