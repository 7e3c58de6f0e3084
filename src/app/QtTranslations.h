#pragma once
// Qt's own texts (file dialogs, colour dialog, message-box buttons) in the interface language:
// Qt's translations for Russian are installed while Russian is chosen, none for English.
// False when Russian was asked for and Qt's translation files are missing (Qt then speaks English).
bool InstallQtTranslations(int languageIndex);
