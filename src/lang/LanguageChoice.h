#pragma once
// The language choice without its widgets: what the Russian and English actions do to the
// program state, and the choice at start-up.
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "settings/SettingsIni.h"

#include <QString>

// The status texts of the two actions; each action always shows its own language's text.
inline constexpr const char* LangSelectedTextRus = "Выбран русский язык. Перезапустите программу";
inline constexpr const char* LangSelectedTextEng = "English is selected. Restart the program";

// The non-widget part of ActionLangRusExecute (0) / ActionLangEngExecute (1), in order:
// LanguageIndex; the status text through status; "Rus"/"Eng" to Config/LangId; the active
// language file path (LangFilePath). The window then checks the action, sets the menu picture,
// runs MenuFill and loads the report texts (reportResourceToLoad).
// Returns false when LangId could not be written (settings.lastError()); the other steps still
// run so that the program goes on in the chosen language.
bool selectLanguage(int languageIndex, IniSettings& settings, StatusSink& status);

// The report texts file to load after a choice, or empty when it is missing (skip silently).
QString reportResourceToLoad(int languageIndex);

// The start-up decision of LoadSettings: reads Config/LangId (default "First", exact match).
// "First": asks prompter.chooseLanguage(); "Rus": 0; anything else: 1.
// Returns 0 or 1: run that language's action; -1: the dialog was closed without a choice (LangId
// stays "First", LanguageIndex stays 0, no file is active; GetLangMessage then gives the built-in
// Russian texts without touching any file). A dialog answer other than 0, 1, -1 counts as a
// failed dialog and gives English.
int startupLanguageChoice(const IniSettings& settings, Prompter& prompter);
