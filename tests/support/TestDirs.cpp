/*
 * Points the global ProgramDir at a fresh temporary folder for as long as a TempProgramDir lives,
 * and puts the earlier value back when it is destroyed; the byte helpers write or read whole
 * files.
 */
#include "support/TestDirs.h"

#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TempProgramDir::TempProgramDir() : previous_(ProgramDir) {
    EXPECT_TRUE(dir_.isValid());
    ProgramDir = dir_.path();
}

TempProgramDir::~TempProgramDir() { ProgramDir = previous_; }

QString TempProgramDir::file(const QString& name) const { return joinPath(dir_.path(), name); }

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, so a path inside a new folder can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
