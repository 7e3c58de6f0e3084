#pragma once
// The comment file of a project ("TmpComment.arch" in the workspace, the comment block of the
// project file and of every undo snapshot): an INI text with the project comment under
// [Note] Comment= and one comment per result under [CommentOS] <ResultKey>=.
//
// A stored comment is one line: every line feed becomes U+0001 and carriage returns are dropped
// (EncodeCommentText); reading turns U+0001 back into CR LF (DecodeCommentText). An empty
// comment is not stored: its key is deleted.
//
// The file is read in any of the forms it has been written in (UTF-16LE with mark, UTF-8 with or
// without mark, Windows-1251) and written as UTF-16LE with mark, which keeps every character.
// Lines this program does not know (other sections, other keys, junk, duplicates) are kept as
// they are when the file is rewritten. Section and key names are compared without regard to
// letter case; of duplicate keys the first counts.
#include "core/SafeFile.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

inline constexpr const char* kNoteSection = "Note";
inline constexpr const char* kNoteKey = "Comment";
inline constexpr const char* kResultCommentSection = "CommentOS";

QString EncodeCommentText(const QString& text);
QString DecodeCommentText(const QString& stored);

class CommentFile {
public:
    // The text of the file in any of its forms; bytes that are no text give an empty file.
    static CommentFile fromBytes(const QByteArray& bytes);
    static CommentFile fromText(const QString& text);
    // UTF-16LE with byte-order mark; a file without lines gives no bytes at all.
    QByteArray toBytes() const;
    QString toText() const;

    // The stored (encoded) value; empty when absent.
    QString value(const QString& section, const QString& key) const;
    bool contains(const QString& section, const QString& key) const;
    // Replaces the first such key's value, or adds the key at the end of its section (the
    // section is added at the end of the file when missing).
    void setValue(const QString& section, const QString& key, const QString& value);
    // Deletes the first such key (nothing when absent).
    void remove(const QString& section, const QString& key);

    // The comments as the memos show them (decoded, CR LF line breaks).
    QString projectComment() const;
    QString resultComment(const QString& resultKey) const;
    // Encodes and stores the text; an empty text deletes the key.
    void setProjectComment(const QString& text);
    void setResultComment(const QString& resultKey, const QString& text);

private:
    struct Entry {
        int line;       // index into lines_
        int valueStart; // where the value begins in that line
    };
    void buildIndex();
    void shiftLines(int first, int delta);
    static QString keyOfLine(const QString& line, int& valueStart);
    static QString indexKey(const QString& section, const QString& key);

    QStringList lines_;
    QHash<QString, Entry> index_;           // first occurrence of each section/key
    QHash<QString, int> lastLineOfSection_; // last line that belongs to a section (header included)
    bool duplicateKeys_ = false;            // some key of a section appears more than once
};

// Reads the comment file at `path`; a missing or unreadable file reads as empty.
CommentFile ReadCommentFile(const QString& path);
// Writes the file completely or not at all. False when it could not be written; `error` (when
// given) then receives the system's reason.
bool WriteCommentFile(const QString& path, const CommentFile& file, QString* error = nullptr);

class Project;

// The comments of many results of a project (the report): the comment file is read once.
class ResultCommentReader {
public:
    explicit ResultCommentReader(const Project& project);
    QString comment(int index) const;

private:
    const Project& project_;
    CommentFile file_;
};
