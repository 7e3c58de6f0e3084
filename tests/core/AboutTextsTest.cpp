/*
 * Checks the text helpers of the About window: the version line with a build date, the caption,
 * the contacts read from an ini file, and the mailto link. Language 1 gives English and 0 Russian
 * in every case here. The version line takes dates in the "Mmm dd yyyy" form with a blank-padded
 * day, and it drops the date when the text does not split into three parts.
 */
#include "core/AboutTexts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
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
    // Russian lines put the day before the month and end with "г.", while English keeps the month
    // first.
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
    // Only the [contacts] section counts, so Site under [Other] must not be read. Keys appear in
    // mixed case and with blanks around the equals sign, and an empty value stays empty.
    file.write("[Other]\nSite=wrong\n[contacts]\nsite = https://example.org\nEMail=info@example.org\n"
               "Phone=\nService=service@example.org\n");
    file.close();
    const AboutContacts c = readAboutContacts(path);
    EXPECT_EQ(c.site, QStringLiteral("https://example.org"));
    EXPECT_EQ(c.email, QStringLiteral("info@example.org"));
    EXPECT_EQ(c.service, QStringLiteral("service@example.org"));
    EXPECT_TRUE(c.phone.isEmpty());
    EXPECT_TRUE(c.support.isEmpty());

    // A missing file gives empty contacts rather than an error.
    const AboutContacts none = readAboutContacts(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_TRUE(none.site.isEmpty() && none.email.isEmpty() && none.phone.isEmpty());
}

// Every part of the mail link is encoded: the subject comes back whole as the one query item,
// whatever the window title holds, and the address stays the path.
TEST(AboutTexts, MailLinkEncodesEveryPart) {
    // Spaces, brackets, &, =, #, %, + and ? in the subject are all percent-encoded, so none of
    // them ends the Subject value, and a line break stays %0A inside it. In the address, ? and #
    // are encoded so they open neither a query nor a fragment, while = stays. A literal "%41%"
    // must become %2541%25, not an escape.
    const struct {
        const char* address;
        const char* subject;
        const char* encoded; // null: only the round trip is checked
    } cases[] = {
        {"info@example.org", "Talvo-SB.7", "mailto:info@example.org?Subject=Talvo-SB.7"},
        {"info@example.org", "Talvo-SB.7 - [A&B=1 #2 50% +x?]",
         "mailto:info@example.org?Subject=Talvo-SB.7%20-%20%5BA%26B%3D1%20%232%2050%25%20%2Bx%3F%5D"},
        {"info@example.org", "a\nBcc: x@example.org",
         "mailto:info@example.org?Subject=a%0ABcc%3A%20x%40example.org"},
        {"info@example.org", "Талво-СБ.7 - [Объект №5]", nullptr},
        {"info@example.org", "%41%", "mailto:info@example.org?Subject=%2541%25"},
        {"odd?cc=x@example.org#y", "s", "mailto:odd%3Fcc=x@example.org%23y?Subject=s"},
        {"info@example.org", "", "mailto:info@example.org?Subject="},
    };
    for (const auto& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        const QString subject = QString::fromUtf8(c.subject);
        SCOPED_TRACE(c.subject);
        const QUrl url = aboutMailUrl(address, subject);
        ASSERT_TRUE(url.isValid()) << url.errorString().toStdString();
        // The Cyrillic subject has no fixed text, so only the checks below apply to it.
        if (c.encoded) {
            EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromUtf8(c.encoded));
        }
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(QUrl::FullyDecoded), address);
        EXPECT_FALSE(url.hasFragment());
        const QUrlQuery query(url);
        // Exactly one query item: nothing in the subject may split it into more.
        ASSERT_EQ(query.queryItems().size(), 1);
        EXPECT_EQ(query.queryItems().first().first, QStringLiteral("Subject"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded), subject);
        // What the mail program gets back from the encoded text is the same link.
        EXPECT_EQ(QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode), url);
    }
}
