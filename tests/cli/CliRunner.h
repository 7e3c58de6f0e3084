#pragma once
// Runs the real talvosb7-cli built beside the tests, and builds project files for it.
#include "model/ResultRecord.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct CliRun {
    int exitCode;
    QByteArray out;
    QString err;
};

// Runs the tool with a clean locale environment plus `env` ("NAME=value" entries).
inline CliRun runCli(const QStringList& args, const QStringList& env = {QStringLiteral("LC_ALL=C.UTF-8")}) {
    const QString bin = QDir(qEnvironmentVariable("TALVO_BIN_DIR")).filePath(QStringLiteral("talvosb7-cli"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE"})
        environment.remove(QString::fromLatin1(name));
    for (const QString& entry : env)
        environment.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(bin, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << bin.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// A project file: header (claiming `claimedRecords` results, or as many as given), comment
// block, records.
inline QByteArray projectBytes(const QByteArray& comment, const QList<ResultRecord>& records,
                               int claimedRecords = -1) {
    QByteArray bytes("1.00", 4);
    const uint32_t fields[2] = {uint32_t(comment.size()),
                                uint32_t(claimedRecords < 0 ? records.size() : claimedRecords)};
    bytes.append(reinterpret_cast<const char*>(fields), 8); // little-endian host
    bytes.append(4, '\0');
    bytes += comment;
    for (const ResultRecord& r : records)
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    return bytes;
}

// Material group 2, 48 mm anchor, default curve: the strength equals the force. A slip equal to
// the 48 mm depth leaves the strength undefined ("-").
inline ResultRecord statsRecord(uint16_t number, const char* name, float force, float slip = 0.0f) {
    ResultRecord r{};
    r.number = number;
    r.day = 1, r.month = 2, r.year = 25;
    WriteShortText(r.materialName, QString::fromUtf8(name), 20);
    r.conditions = RecordBits::Anchor24x48 | (2 << RecordBits::MaterialGroupShift);
    r.a1 = 1.0f;
    r.force = force;
    r.slip = slip;
    RecordUpdateCrc(r);
    return r;
}
