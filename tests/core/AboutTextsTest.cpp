#include "core/AboutTexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(AboutTexts, VersionLineInBothLanguages) {
    const struct {
        const char* date;
        int language;
        const char* expected;
    } cases[] = {
        {"Jul 31 2020", 1, "Version 1.0.1.1, Jul 31 2020"},
        {"Jul 31 2020", 0, "Версия 1.0.1.1 от 31 июля 2020 г."},
        {"Mar  5 2020", 0, "Версия 1.0.1.1 от 5 марта 2020 г."}, // one blank before a one-digit day
        {"Mar  5 2020", 1, "Version 1.0.1.1, Mar 5 2020"},
        {"Dec 24 2026", 0, "Версия 1.0.1.1 от 24 декабря 2026 г."},
        {"Xyz 24 2026", 0, "Версия 1.0.1.1 от 24 января 2026 г."}, // an unknown month reads as January
        {"Jul 31", 1, "Version 1.0.1.1"},                          // the date cannot be split: no date
        {"", 0, "Версия 1.0.1.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(aboutVersionText(QStringLiteral("1.0.1.1"), QString::fromLatin1(c.date), c.language),
                  QString::fromUtf8(c.expected))
            << c.date << " / " << c.language;
}

TEST(AboutTexts, Caption) {
    EXPECT_EQ(aboutCaption(QStringLiteral("TalvoSB7"), 1), QStringLiteral("About \"TalvoSB7\""));
    EXPECT_EQ(aboutCaption(QStringLiteral("TalvoSB7"), 0), QStringLiteral("О программе \"TalvoSB7\""));
}

TEST(AboutTexts, ContactsFromTheDistributorsFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("about.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Other]\nSite=wrong\n[contacts]\nsite = https://example.org\nEMail=info@example.org\n"
               "Phone=\nService=service@example.org\n");
    file.close();
    const AboutContacts c = readAboutContacts(path);
    EXPECT_EQ(c.site, QStringLiteral("https://example.org"));
    EXPECT_EQ(c.email, QStringLiteral("info@example.org"));
    EXPECT_EQ(c.service, QStringLiteral("service@example.org"));
    EXPECT_TRUE(c.phone.isEmpty());
    EXPECT_TRUE(c.support.isEmpty());

    const AboutContacts none = readAboutContacts(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_TRUE(none.site.isEmpty() && none.email.isEmpty() && none.phone.isEmpty());
}
