#pragma once
// What the fuzz targets share: the input as a file (most parsers read files), in a folder of this
// process that is made once.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace fuzz {

inline QString scratchFolder() {
    static const QString folder = [] {
        const QString f = QDir::tempPath() + QStringLiteral("/talvo-fuzz-%1").arg(::getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// Writes the input to `name` in the scratch folder and returns its path.
inline QString inputFile(const uint8_t* data, size_t size, const char* name = "input") {
    const QString path = scratchFolder() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace fuzz
