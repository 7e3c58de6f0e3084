/*
 * Applies a language choice to program state and decides the language at start-up. selectLanguage
 * sets LanguageIndex, shows the status text, stores the choice under Config/LangId and points
 * LangFilePath at the chosen file. startupLanguageChoice reads that stored choice back on the next
 * start, asking only while it is still "First".
 */
#include "lang/LanguageChoice.h"

#include "core/Messages.h"
#include "lang/LangFiles.h"

#include <QFileInfo>

bool selectLanguage(int languageIndex, IniSettings& settings, StatusSink& status) {
    const bool russian = languageIndex == 0;
    // Any index other than 0 is normalised to 1 (English).
    LanguageIndex = russian ? 0 : 1;
    status.SetStatusBarGeneral(QString::fromUtf8(russian ? LangSelectedTextRus : LangSelectedTextEng));
    const bool written = settings.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"),
                                              russian ? QStringLiteral("Rus") : QStringLiteral("Eng"));
    // Set even when the settings write failed, so the current run still uses the chosen file.
    LangFilePath = langFilePathFor(LanguageIndex);
    return written;
}

QString reportResourceToLoad(int languageIndex) {
    const QString path = reportResourcePathFor(languageIndex);
    // A missing path or a path that is a folder gives an empty string.
    return QFileInfo(path).isFile() ? path : QString();
}

int startupLanguageChoice(const IniSettings& settings, Prompter& prompter) {
    // An absent key reads as "First", the same as a never-chosen language.
    const QString id =
        settings.ReadString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("First"));
    if (id == QLatin1String("First")) {
        const int chosen = prompter.chooseLanguage();
        // Example: a dialog returning 5 yields 1, English.
        return chosen == 0 || chosen == 1 || chosen == -1 ? chosen : 1;
    }
    // Case-sensitive: only exactly "Rus" gives Russian; "Eng", "rus" or any other stored value
    // gives English.
    return id == QLatin1String("Rus") ? 0 : 1;
}
