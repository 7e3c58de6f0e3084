/*
 * Keeps at most one Qt translator installed and remembers the language it was set up for, so a
 * repeated request does nothing; index 0 loads Qt's Russian files, and any other index removes
 * them.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace {
std::unique_ptr<QTranslator> Installed;
int InstalledLanguage = -1;
} // namespace

bool InstallQtTranslations(int languageIndex) {
    const int language = languageIndex == 0 ? 0 : 1;
    if (language == InstalledLanguage)
        return language != 0 || Installed != nullptr;
    if (Installed) {
        QCoreApplication::removeTranslator(Installed.get());
        Installed.reset();
    }
    InstalledLanguage = language;
    if (language != 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt_ru" pulls in qtbase_ru and the other modules' files that are installed.
    if (!translator->load(QLocale(QLocale::Russian), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    Installed = std::move(translator);
    return true;
}
