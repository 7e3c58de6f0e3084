// Names from project and material files on the terminal: escape sequences in them are shown,
// never carried out.
#include "cli/CliRunner.h"
#include "materials/MaterialFile.h"
#include "materials/MaterialParam.h"
#include "model/ResultRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ESC with a title-setting OSC ended by BEL, a clear-screen CSI, the C1 code 0x98 (Windows-1251
// keeps it) and a TAB and line break inside a name.
const char* const kHostileNames[] = {"\x1b]0;owned\x07", "\x1b[2J\x1b[H", "a\xc2\x98z", "t\tab\r\nx"};

// Every byte a terminal would act on, besides TAB, CR and LF: C0, DEL and C1 (UTF-8 C2 80..9F).
QString controlBytesOf(const QByteArray& out) {
    QString found;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        const bool c1 = b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0;
        if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F || c1)
            found += QStringLiteral(" %1@%2").arg(b, 2, 16, QLatin1Char('0')).arg(i);
    }
    return found;
}

} // namespace

TEST(CliControlText, EscapeSequencesFromFilesNeverReachStandardOutput) {
    QTemporaryDir dir;
    QList<ResultRecord> records;
    MaterialParam block{};
    for (int i = 0; i < int(std::size(kHostileNames)); ++i) {
        records << statsRecord(uint16_t(i + 1), kHostileNames[i], 21.0f + float(i));
        WriteShortText(block.names[i], QString::fromUtf8(kHostileNames[i]), kMaterialNameCapacity);
    }
    const QString project = dir.filePath(QStringLiteral("p.talvoprj"));
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(projectBytes({}, records));
    file.close();
    const QString materials = dir.filePath(QStringLiteral("m.mat"));
    MaterialParamUpdateCrcs(block);
    ASSERT_TRUE(WriteMaterialFile(materials, block));

    const QList<QStringList> commands = {
        {QStringLiteral("stats"), project},
        {QStringLiteral("stats"), QStringLiteral("--json"), project},
        {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), project},
        {QStringLiteral("export"), project},
        {QStringLiteral("materials"), QStringLiteral("show"), materials},
    };
    for (const QStringList& args : commands) {
        const CliRun r = runCli(args);
        const std::string command = args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err.toStdString();
        EXPECT_EQ(controlBytesOf(r.out), QString()) << command;
        if (args.contains(QStringLiteral("--json"))) { // still JSON, the names whole
            QJsonParseError error;
            const QJsonArray groups = QJsonDocument::fromJson(r.out, &error).array();
            EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
            QStringList materials;
            for (const QJsonValue& group : groups)
                materials << group[QLatin1String("material")].toString();
            for (const char* name : kHostileNames)
                EXPECT_TRUE(materials.contains(QString::fromUtf8(name))) << name;
            continue;
        }
        // The names are still there, readable.
        EXPECT_TRUE(r.out.contains("]0;owned") && r.out.contains("[2J")) << command << '\n'
                                                                         << r.out.toStdString();
    }
    // The table of materials keeps one line of four columns per material: the name's own TAB and
    // line break are shown too.
    const QList<QByteArray> lines =
        runCli({QStringLiteral("materials"), QStringLiteral("show"), materials}).out.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].left(lines[0].indexOf('\t')), QByteArray("\\x1B]0;owned\\x07"));
    EXPECT_EQ(lines[3].count('\t'), 3) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].startsWith("t\\x09ab\\x0D\\x0Ax\t")) << lines[3].toStdString();
}
