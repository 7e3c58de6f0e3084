// A language file the user may have edited: the messages looked up by key, and the check that
// fills in missing keys with the built-in texts.
#include "FuzzSupport.h"

#include "lang/LangFiles.h"
#include "settings/SettingsIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LangFilePath = fuzz::inputFile(data, size, "English.lng");
    IniSettings file(LangFilePath);
    for (const QString& key : file.ReadSectionKeys(LangSection))
        GetLangMessage(key);
    int n = 0;
    for (const LangEntry& entry : LangTable()) {
        GetLangMessage(QString::fromUtf8(entry.key));
        if (++n == 8)
            break;
    }
    GetLangMessage(QStringLiteral("Title"));
    return 0;
}
