#pragma once
// Texts of the about box that are worked out rather than fixed: the caption, the version line with
// the build date in the interface language, and the contact rows a distributor may fill in.
#include <QString>
#include <QUrl>

// The date part of the version line from a build date in the compiler's form "Mmm dd yyyy" (a day
// below 10 is padded with a blank): ", Jul 31 2020" in English (languageIndex 1),
// " от 31 июля 2020 г." in Russian (0). Empty when the date cannot be split into its three parts.
QString aboutDateText(const QString& buildDate, int languageIndex);

// "Version 1.0.0, Jul 31 2020" / "Версия 1.0.0 от 31 июля 2020 г.".
QString aboutVersionText(const QString& version, const QString& buildDate, int languageIndex);

// "About \"name\"" / "О программе \"name\"".
QString aboutCaption(const QString& productName, int languageIndex);

// Contact rows of the about box; an empty one is hidden.
struct AboutContacts {
    QString phone;
    QString site;
    QString email;   // general questions
    QString support; // technical support e-mail
    QString service; // service e-mail
};

// Reads the contacts from a small INI file (section Contacts, keys Phone, Site, EMail, Support,
// Service). A missing or unreadable file gives no contacts.
AboutContacts readAboutContacts(const QString& path);

// The link of an e-mail label: "mailto:" + address + "?Subject=" + subject, every part
// percent-encoded, so that a project name holding "&", "#", "%", "+", "?" or a line feed reaches the
// mail program as the subject it is and adds no header of its own.
QUrl aboutMailUrl(const QString& address, const QString& subject);
