// A language file the user may have edited: every message looked up by key. (A key whose text is
// empty makes the lookup rewrite both language files first; that path is left out here, it costs
// a second per input and parses nothing new.)
#include "FuzzSupport.h"

#include "lang/LangFiles.h"
#include "settings/SettingsIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LangFilePath = fuzz::inputFile(data, size, "English.lng");
    const IniSettings file(LangFilePath);
    for (const QString& key : file.ReadSectionKeys(LangSection)) {
        if (!file.ReadString(LangSection, key, QString()).isEmpty() && GetLangMessage(key).isEmpty())
            __builtin_trap(); // a text that is there is found
    }
    return 0;
}
