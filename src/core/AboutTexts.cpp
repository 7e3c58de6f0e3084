/*
 * Builds the about box's caption and version line in Russian (index 0) or English (any other
 * index), reads its contact rows from an INI file, and makes the mailto link for its e-mail
 * labels. aboutVersionText appends aboutDateText, which splits the build date into three words
 * with scanWord and, for Russian, swaps the month abbreviation for its genitive name. The contact
 * reader and the mail link stand alone; none of the functions keep state between calls.
 */
#include "core/AboutTexts.h"

#include <QFile>
#include <QStringList>

namespace {

// Reads one blank-separated word of at most `width` characters from `pos` on, as scanf's "%Ns"
// does: leading blanks are skipped, the word stops at the next blank or after `width` characters.
QString scanWord(const QString& text, qsizetype& pos, int width) {
    // Skipping blanks first lets a blank-padded day pass: in "Jul  1 2020" the day scan starts at
    // the two blanks and gives "1".
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    const qsizetype start = pos;
    // The width stops a word that runs on: with width 4, "20201" gives "2020" and leaves "1" for
    // the next scan.
    while (pos < text.size() && !text[pos].isSpace() && pos - start < width)
        ++pos;
    return text.mid(start, pos - start);
}

// Indexed in step with kMonths; the blanks on both sides let the day and the year be joined on
// directly.
const char* const kGenitiveMonths[12] = {" января ",   " февраля ", " марта ",  " апреля ",
                                         " мая ",      " июня ",    " июля ",   " августа ",
                                         " сентября ", " октября ", " ноября ", " декабря "};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString aboutDateText(const QString& buildDate, int languageIndex) {
    qsizetype pos = 0;
    const QString month = scanWord(buildDate, pos, 3);
    const QString day = scanWord(buildDate, pos, 2);
    const QString year = scanWord(buildDate, pos, 4);
    // With any part missing the version line ends right after the version, with no date at all.
    if (month.isEmpty() || day.isEmpty() || year.isEmpty())
        return QString();
    if (languageIndex != 0)
        return QStringLiteral(", ") + month + QLatin1Char(' ') + day + QLatin1Char(' ') + year;
    // A month name that matches no entry of kMonths falls back to the first genitive name.
    QString genitive = QString::fromUtf8(kGenitiveMonths[0]);
    // All twelve are compared with no early exit; the names differ, so at most one matches. "Jul"
    // matches at m = 6 and gives the seventh genitive name.
    for (int m = 0; m < 12; ++m) {
        if (month == QLatin1String(kMonths[m]))
            genitive = QString::fromUtf8(kGenitiveMonths[m]);
    }
    return QStringLiteral(" от ") + day + genitive + year + QStringLiteral(" г.");
}

QString aboutVersionText(const QString& version, const QString& buildDate, int languageIndex) {
    const QString prefix = languageIndex == 0 ? QStringLiteral("Версия ") : QStringLiteral("Version ");
    return prefix + version + aboutDateText(buildDate, languageIndex);
}

QString aboutCaption(const QString& productName, int languageIndex) {
    const QString prefix = languageIndex == 0 ? QStringLiteral("О программе ") : QStringLiteral("About ");
    return prefix + QLatin1Char('"') + productName + QLatin1Char('"');
}

AboutContacts readAboutContacts(const QString& path) {
    AboutContacts contacts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return contacts;
    bool inContacts = false;
    // At most 64 KiB are read; anything after that is ignored. trimmed() below also removes a
    // stray CR at a line's end.
    const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        // Every bracketed line ends the current section, so keys after any other section header
        // are ignored until a new "[Contacts]" line.
        if (line.startsWith(QLatin1Char('['))) {
            inContacts = line.compare(QLatin1String("[Contacts]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without '=' or with nothing before it are skipped, as is everything outside the
        // Contacts section.
        if (!inContacts || eq <= 0)
            continue;
        // Keys match in any case, so "EMail" is "email". A repeated key keeps its last value;
        // unknown keys are ignored.
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("phone"))
            contacts.phone = value;
        else if (key == QLatin1String("site"))
            contacts.site = value;
        else if (key == QLatin1String("email"))
            contacts.email = value;
        else if (key == QLatin1String("support"))
            contacts.support = value;
        else if (key == QLatin1String("service"))
            contacts.service = value;
    }
    return contacts;
}

QUrl aboutMailUrl(const QString& address, const QString& subject) {
    // Example: address "a@b" and subject "A&B" give "mailto:a@b?Subject=A%26B".
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode: "%", "?" and "#" of the address are encoded rather than read as delimiters.
    url.setPath(address.trimmed(), QUrl::DecodedMode);
    // Everything but the unreserved characters encoded, "&", "=" and "+" included.
    url.setQuery(QStringLiteral("Subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject)),
                 QUrl::StrictMode);
    return url;
}
