#include "settings/SettingsIni.h"

#include "core/Cp1251.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <memory>
#include <mutex>

IniSettings* SettingsIni = nullptr;

namespace {

enum class FileEncoding { Utf8, Utf8Bom, Utf16LeBom };

struct IniText {
    bool readable = true; // false: the file exists but cannot be read
    FileEncoding encoding = FileEncoding::Utf8;
#ifdef Q_OS_WIN
    QString eol = QStringLiteral("\r\n");
#else
    QString eol = QStringLiteral("\n");
#endif
    QStringList lines;
};

// A line that is valid UTF-8 is UTF-8; any other is taken as Windows-1251 (never fails).
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return cp1251ToUnicode(bytes);
}

// `contentHash` (when given) receives the hash of the file's bytes.
IniText loadIni(const QString& path, size_t* contentHash = nullptr) {
    IniText ini;
    QFile file(path);
    if (!file.exists())
        return ini;
    if (!file.open(QIODevice::ReadOnly)) {
        ini.readable = false;
        return ini;
    }
    const QByteArray bytes = file.readAll();
    if (contentHash)
        *contentHash = qHash(bytes);
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        ini.encoding = FileEncoding::Utf16LeBom;
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        text = utf16(QByteArrayView(bytes).sliced(2));
    } else {
        QByteArrayView body(bytes);
        if (body.startsWith("\xEF\xBB\xBF")) {
            ini.encoding = FileEncoding::Utf8Bom;
            body = body.sliced(3);
        }
        // Decode line by line so that one odd line does not change how the others read.
        QStringList lines;
        qsizetype start = 0;
        while (start <= body.size()) {
            qsizetype end = body.indexOf('\n', start);
            if (end < 0)
                end = body.size();
            lines.append(decodeLine(body.sliced(start, end - start).toByteArray()));
            start = end + 1;
        }
        text = lines.join(QLatin1Char('\n'));
    }
    const qsizetype firstLf = text.indexOf(QLatin1Char('\n'));
    if (firstLf > 0)
        ini.eol = text.at(firstLf - 1) == QLatin1Char('\r') ? QStringLiteral("\r\n") : QStringLiteral("\n");
    if (text.isEmpty())
        return ini;
    ini.lines = text.split(QLatin1Char('\n'));
    if (ini.lines.last().isEmpty())
        ini.lines.removeLast(); // the final line end
    for (QString& line : ini.lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return ini;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "[name]" -> name; false for other lines.
bool sectionName(const QString& line, QString* name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = t.size();
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// "key=value" -> key and the stored value; false for lines without "=" or without a key.
bool keyLine(const QString& line, QString* key, QString* stored) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (key->isEmpty())
        return false;
    qsizetype v = eq + 1;
    while (v < line.size() && isBlank(line.at(v)))
        ++v;
    *stored = line.mid(v);
    return true;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lines [begin, end) of the first section of that name; begin is the header line. -1 if absent.
struct SectionRange {
    qsizetype begin = -1;
    qsizetype end = -1;
};

SectionRange findSection(const QStringList& lines, const QString& section) {
    SectionRange range;
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!sectionName(lines[i], &name))
            continue;
        if (range.begin >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(name, section))
            range.begin = i;
    }
    if (range.begin >= 0)
        range.end = lines.size();
    return range;
}

// Index of the key's line inside the section, or -1; stored receives the raw value.
qsizetype findKey(const QStringList& lines, const SectionRange& range, const QString& key, QString* stored,
                  QString* keyAsWritten = nullptr) {
    QString k;
    QString v;
    for (qsizetype i = range.begin + 1; i < range.end; ++i) {
        if (keyLine(lines[i], &k, &v) && sameName(k, key)) {
            if (stored)
                *stored = v;
            if (keyAsWritten)
                *keyAsWritten = k;
            return i;
        }
    }
    return -1;
}

// The last text of each file read or written, with an index of its values, so that a lookup in an
// unchanged file costs one status query of the file, whatever its size. The file is read again
// when its size or modification time changed (an outside edit).
//
// A change within the file system's time granularity of the moment the text was taken (an edit
// right after a read or write, with the same size) leaves the stamp as it was; such a "racy"
// entry is checked against the file's bytes at each lookup until its time is safely past.
constexpr qint64 kRacyMs = 2000; // covers the coarsest time stamps (FAT)

struct CachedIni {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    size_t contentHash = 0;
    bool racy = true;
    IniText ini;
    // Folded section name -> folded key -> stored value (the first section and key of a name win).
    QHash<QString, QHash<QString, QString>> index;
};

std::mutex CacheLock;
QHash<QString, std::shared_ptr<const CachedIni>> Cache;

void buildIndex(CachedIni& c) {
    QSet<QString> seenSections;
    QHash<QString, QString>* current = nullptr;
    QString name;
    QString key;
    QString stored;
    for (const QString& line : c.ini.lines) {
        if (sectionName(line, &name)) {
            const QString folded = name.toCaseFolded();
            if (seenSections.contains(folded)) {
                current = nullptr; // a later section of the same name is not read
            } else {
                seenSections.insert(folded);
                current = &c.index[folded];
            }
            continue;
        }
        if (current && keyLine(line, &key, &stored)) {
            const QString folded = key.toCaseFolded();
            if (!current->contains(folded))
                current->insert(folded, stored);
        }
    }
}

void fileStamp(const QString& path, bool* exists, qint64* size, QDateTime* modified) {
    const QFileInfo info(path);
    *exists = info.exists();
    *size = *exists ? info.size() : -1;
    *modified = *exists ? info.lastModified() : QDateTime();
}

bool isRacy(const QDateTime& modified) {
    return !modified.isValid() ||
           modified.toMSecsSinceEpoch() >= QDateTime::currentMSecsSinceEpoch() - kRacyMs;
}

void store(const QString& path, const std::shared_ptr<const CachedIni>& c) {
    std::lock_guard<std::mutex> guard(CacheLock);
    if (c->ini.readable)
        Cache.insert(path, c);
    else
        Cache.remove(path);
}

std::shared_ptr<const CachedIni> remember(const QString& path, IniText ini, size_t contentHash) {
    auto c = std::make_shared<CachedIni>();
    fileStamp(path, &c->exists, &c->size, &c->modified);
    c->contentHash = contentHash;
    c->racy = isRacy(c->modified);
    c->ini = std::move(ini);
    buildIndex(*c);
    store(path, c);
    return c;
}

std::shared_ptr<const CachedIni> cachedIni(const QString& path) {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    fileStamp(path, &exists, &size, &modified);
    std::shared_ptr<const CachedIni> cached;
    {
        std::lock_guard<std::mutex> guard(CacheLock);
        const auto found = Cache.constFind(path);
        if (found != Cache.constEnd() && (*found)->exists == exists && (*found)->size == size &&
            (*found)->modified == modified)
            cached = *found;
    }
    if (cached && cached->racy) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || qHash(file.readAll()) != cached->contentHash) {
            cached.reset();
        } else if (!isRacy(modified)) {
            auto settled = std::make_shared<CachedIni>(*cached); // shares the text
            settled->racy = false;
            store(path, settled);
            cached = settled;
        }
    }
    if (cached)
        return cached;
    size_t contentHash = 0;
    IniText ini = loadIni(path, &contentHash);
    return remember(path, std::move(ini), contentHash);
}

bool lookup(const QString& path, const QString& section, const QString& key, QString* value) {
    const std::shared_ptr<const CachedIni> c = cachedIni(path);
    const auto sectionIt = c->index.constFind(section.toCaseFolded());
    if (sectionIt == c->index.constEnd())
        return false;
    const auto keyIt = sectionIt->constFind(key.toCaseFolded());
    if (keyIt == sectionIt->constEnd())
        return false;
    *value = iniUnescapeValue(*keyIt);
    return true;
}

bool parseInteger(const QString& text, int* value) {
    const QString t = text.trimmed();
    bool ok = false;
    int v = t.toInt(&ok, 10);
    if (!ok && (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))))
        v = t.mid(2).toInt(&ok, 16);
    if (ok)
        *value = v;
    return ok;
}

QByteArray encode(const IniText& ini) {
    QString text;
    for (const QString& line : ini.lines)
        text += line + ini.eol;
    switch (ini.encoding) {
    case FileEncoding::Utf16LeBom: {
        QStringEncoder utf16(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(utf16(text));
    }
    case FileEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case FileEncoding::Utf8:
        break;
    }
    return text.toUtf8();
}

// `contentHash` (when given) receives the hash of the bytes written.
bool storeIni(const QString& path, const IniText& ini, size_t* contentHash = nullptr) {
    const QFileInfo info(path);
    // A read-only file is refused even where the folder would allow replacing it.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The settings name the user's projects and folders: for the user's eyes only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = encode(ini);
    if (contentHash)
        *contentHash = qHash(bytes);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString iniEscapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString iniUnescapeValue(const QString& stored) {
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char('\\') && i + 1 < stored.size()) {
            const char16_t n = stored.at(i + 1).unicode();
            const char16_t replacement = n == u'\\'  ? u'\\'
                                         : n == u'n' ? u'\n'
                                         : n == u'r' ? u'\r'
                                         : n == u't' ? u'\t'
                                         : n == u's' ? u' '
                                                     : 0;
            if (replacement) {
                out += QChar(replacement);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

IniSettings::IniSettings(const QString& filePath) : filePath_(filePath) {}

QString IniSettings::ReadString(const QString& section, const QString& key, const QString& def) const {
    QString value;
    return lookup(filePath_, section, key, &value) ? value : def;
}

int IniSettings::ReadInteger(const QString& section, const QString& key, int def) const {
    QString text;
    int value = def;
    if (lookup(filePath_, section, key, &text) && parseInteger(text, &value))
        return value;
    return def;
}

bool IniSettings::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniSettings::ValueExists(const QString& section, const QString& key) const {
    QString value;
    return lookup(filePath_, section, key, &value);
}

QStringList IniSettings::ReadSectionKeys(const QString& section) const {
    const std::shared_ptr<const CachedIni> cached = cachedIni(filePath_);
    const IniText& ini = cached->ini;
    const SectionRange range = findSection(ini.lines, section);
    QStringList keys;
    QString k;
    QString v;
    for (qsizetype i = range.begin + 1; range.begin >= 0 && i < range.end; ++i)
        if (keyLine(ini.lines[i], &k, &v))
            keys.append(k);
    return keys;
}

bool IniSettings::WriteString(const QString& section, const QString& key, const QString& value) {
    return WriteStrings(section, {{key, value}});
}

bool IniSettings::WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& values) {
    IniText ini = cachedIni(filePath_)->ini;
    bool ok = ini.readable;
    if (ok) {
        for (const auto& [key, value] : values) {
            const SectionRange range = findSection(ini.lines, section);
            QString written = key;
            if (range.begin < 0) {
                ini.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
                ini.lines.append(key + QLatin1Char('=') + iniEscapeValue(value));
            } else if (const qsizetype at = findKey(ini.lines, range, key, nullptr, &written); at >= 0) {
                ini.lines[at] = written + QLatin1Char('=') + iniEscapeValue(value);
            } else {
                // After the section's last non-blank line, before any blank lines that end it.
                qsizetype insertAt = range.end;
                while (insertAt - 1 > range.begin && ini.lines[insertAt - 1].trimmed().isEmpty())
                    --insertAt;
                ini.lines.insert(insertAt, key + QLatin1Char('=') + iniEscapeValue(value));
            }
        }
        size_t contentHash = 0;
        ok = storeIni(filePath_, ini, &contentHash);
        if (ok)
            remember(filePath_, std::move(ini), contentHash);
    }
    lastError_ =
        ok ? QString() : QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(filePath_));
    return ok;
}

bool IniSettings::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool IniSettings::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
