#include "project/CommentStore.h"

#include "project/Project.h"
#include "project/ProjectFileFormat.h"
#include "project/ResultArchive.h"
#include "project/Workspace.h"

#include <QFile>

namespace {
constexpr QChar kLineMark(0x0001);

// "[name]" with blanks around allowed; the name without them, or a null string for another line.
QString sectionNameOf(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}
} // namespace

QString EncodeCommentText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\n'), kLineMark);
    out.remove(QLatin1Char('\r'));
    return out;
}

QString DecodeCommentText(const QString& stored) {
    QString out = stored;
    out.replace(kLineMark, QStringLiteral("\r\n"));
    return out;
}

CommentFile CommentFile::fromBytes(const QByteArray& bytes) {
    return fromText(DecodeCommentBlock(bytes));
}

CommentFile CommentFile::fromText(const QString& text) {
    CommentFile file;
    if (!text.isEmpty()) {
        QString body = text;
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        file.lines_ = body.split(QLatin1Char('\n'));
        if (!file.lines_.isEmpty() && file.lines_.last().isEmpty())
            file.lines_.removeLast(); // the line end of the last line
    }
    file.buildIndex();
    return file;
}

QString CommentFile::toText() const {
    QString out;
    for (const QString& line : lines_) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QByteArray CommentFile::toBytes() const {
    if (lines_.isEmpty())
        return {};
    const QString text = toText();
    QByteArray out("\xFF\xFE", 2);
    out.reserve(2 + text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(char(u & 0xFF));
        out.append(char(u >> 8));
    }
    return out;
}

QString CommentFile::indexKey(const QString& section, const QString& key) {
    return section.toCaseFolded() + QChar(0) + key.trimmed().toCaseFolded();
}

// The key a section line holds (null when it holds none) and where its value begins.
QString CommentFile::keyOfLine(const QString& line, int& valueStart) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return {};
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty() || key.startsWith(QLatin1Char(';')))
        return {};
    valueStart = int(eq) + 1;
    return key;
}

void CommentFile::buildIndex() {
    index_.clear();
    lastLineOfSection_.clear();
    duplicateKeys_ = false;
    QString section; // lines before the first section header belong to no section
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString& line = lines_.at(i);
        const QString name = sectionNameOf(line);
        if (!name.isNull()) {
            section = name.toCaseFolded();
            inSection = true;
            lastLineOfSection_[section] = i;
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines after a section's last key stay where they are; new keys go after the key.
        if (!line.trimmed().isEmpty())
            lastLineOfSection_[section] = i;
        int valueStart = 0;
        const QString key = keyOfLine(line, valueStart);
        if (key.isNull())
            continue;
        const QString k = section + QChar(0) + key.toCaseFolded();
        if (index_.contains(k))
            duplicateKeys_ = true;
        else
            index_.insert(k, Entry{i, valueStart});
    }
}

// Lines from `first` on moved by `delta`: the index follows them (a key added or deleted costs
// no new parse of the whole file, so that many of them stay linear).
void CommentFile::shiftLines(int first, int delta) {
    for (auto it = index_.begin(); it != index_.end(); ++it)
        if (it->line >= first)
            it->line += delta;
    for (auto it = lastLineOfSection_.begin(); it != lastLineOfSection_.end(); ++it)
        if (*it >= first)
            *it += delta;
}

QString CommentFile::value(const QString& section, const QString& key) const {
    const auto it = index_.constFind(indexKey(section, key));
    if (it == index_.constEnd())
        return {};
    return lines_.at(it->line).mid(it->valueStart);
}

bool CommentFile::contains(const QString& section, const QString& key) const {
    return index_.contains(indexKey(section, key));
}

void CommentFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString k = indexKey(section, key);
    const auto it = index_.constFind(k);
    if (it != index_.constEnd()) {
        QString& line = lines_[it->line];
        line = line.left(it->valueStart) + value;
        return;
    }
    const QString newLine = key + QLatin1Char('=') + value;
    const QString folded = section.toCaseFolded();
    const auto sec = lastLineOfSection_.constFind(folded);
    if (sec == lastLineOfSection_.constEnd()) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(newLine);
        buildIndex();
        return;
    }
    const int at = *sec + 1;
    lines_.insert(at, newLine);
    if (!sectionNameOf(newLine).isNull()) { // a key that reads as a section header
        buildIndex();
        return;
    }
    if (at + 1 < lines_.size()) // appended at the end (the usual case), no line moved
        shiftLines(at, 1);
    lastLineOfSection_[folded] = at;
    int valueStart = 0;
    const QString parsed = keyOfLine(newLine, valueStart);
    if (!parsed.isNull())
        index_.insert(folded + QChar(0) + parsed.toCaseFolded(), Entry{at, valueStart});
}

void CommentFile::remove(const QString& section, const QString& key) {
    const auto it = index_.find(indexKey(section, key));
    if (it == index_.end())
        return;
    const int line = it->line;
    lines_.removeAt(line);
    if (duplicateKeys_) { // a later line with the same key becomes the first one
        buildIndex();
        return;
    }
    index_.erase(it);
    // A section that ended with the deleted line now ends with its last line that is not blank
    // (its header at the latest); lines before the deleted one keep their places.
    int last = line - 1;
    while (last >= 0 && lines_.at(last).trimmed().isEmpty())
        --last;
    for (auto sec = lastLineOfSection_.begin(); sec != lastLineOfSection_.end(); ++sec)
        if (*sec == line)
            *sec = last;
    shiftLines(line + 1, -1);
}

QString CommentFile::projectComment() const {
    return DecodeCommentText(value(QLatin1String(kNoteSection), QLatin1String(kNoteKey)));
}

QString CommentFile::resultComment(const QString& resultKey) const {
    if (resultKey.isEmpty())
        return {};
    return DecodeCommentText(value(QLatin1String(kResultCommentSection), resultKey));
}

void CommentFile::setProjectComment(const QString& text) {
    const QString stored = EncodeCommentText(text);
    if (stored.isEmpty())
        remove(QLatin1String(kNoteSection), QLatin1String(kNoteKey));
    else
        setValue(QLatin1String(kNoteSection), QLatin1String(kNoteKey), stored);
}

void CommentFile::setResultComment(const QString& resultKey, const QString& text) {
    if (resultKey.isEmpty())
        return;
    const QString stored = EncodeCommentText(text);
    if (stored.isEmpty())
        remove(QLatin1String(kResultCommentSection), resultKey);
    else
        setValue(QLatin1String(kResultCommentSection), resultKey, stored);
}

CommentFile ReadCommentFile(const QString& path) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return CommentFile::fromText({});
    return CommentFile::fromBytes(file.readAll());
}

bool WriteCommentFile(const QString& path, const CommentFile& file, QString* error) {
    const FileResult written =
        path.isEmpty() ? FileResult::failure(path, QStringLiteral("no workspace"))
                       : WriteFileSafely(path, file.toBytes(), SafeFile::Durability::WorkspaceOnly);
    if (!written && error)
        *error = written.reason;
    return bool(written);
}

QString Project::ReadResultComment(int index) const {
    const QString key = ResultCommentKey(ArchiveFile, index);
    if (key.isEmpty())
        return {};
    return ReadCommentFile(CommentStoreFile).resultComment(key);
}

QString Project::ReadProjectComment() const {
    return ReadCommentFile(CommentStoreFile).projectComment();
}

ResultCommentReader::ResultCommentReader(const Project& project)
    : project_(project), file_(ReadCommentFile(project.CommentStoreFile)) {}

QString ResultCommentReader::comment(int index) const {
    return file_.resultComment(project_.ResultCommentKey(project_.ArchiveFile, index));
}
