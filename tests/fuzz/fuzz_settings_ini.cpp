// The settings file as the user may have edited it: every kind of read, then a write that
// rewrites the file around one value.
#include "FuzzSupport.h"

#include "settings/SettingsIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IniSettings ini(fuzz::inputFile(data, size, "TalvoSB7.ini"));
    for (const QString& section :
         {QStringLiteral("Config"), QStringLiteral("Projects"), QStringLiteral("Form")}) {
        for (const QString& key : ini.ReadSectionKeys(section)) {
            ini.ReadString(section, key, QString());
            ini.ReadInteger(section, key, 0);
            ini.ReadBool(section, key, false);
        }
    }
    ini.ValueExists(QStringLiteral("Config"), QStringLiteral("LangId"));
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
    if (ini.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), QString()) !=
        QStringLiteral("Eng"))
        __builtin_trap(); // a value just written must read back
    return 0;
}
