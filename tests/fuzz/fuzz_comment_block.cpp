// The comment block of a project (an INI text in UTF-16 with a byte-order mark, UTF-8 or
// Windows-1251): parsed, looked up, edited and written back, and decoded as the report shows it.
#include "FuzzSupport.h"

#include "project/CommentStore.h"
#include "project/ProjectFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    DecodeCommentBlock(input);
    CommentFile file = CommentFile::fromBytes(input);
    const QString note = file.projectComment();
    file.resultComment(QStringLiteral("N240315143005000123"));
    file.contains(QLatin1String(kResultCommentSection), QStringLiteral("N240315143005000123"));
    file.setResultComment(QStringLiteral("N240315143005000123"), note + QStringLiteral("\r\nx"));
    file.setProjectComment(QString());
    file.remove(QLatin1String(kResultCommentSection), QStringLiteral("N240315143005000123"));
    // What is written reads back as the same text.
    const CommentFile again = CommentFile::fromBytes(file.toBytes());
    if (again.toText() != file.toText())
        __builtin_trap();
    DecodeCommentText(QString::fromLatin1(input));
    return 0;
}
