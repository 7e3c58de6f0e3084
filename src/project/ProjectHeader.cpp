/*
 * Converts TProjectHeader to and from its 16 raw bytes by plain memory copies that rely on the
 * packed layout, and builds a new project's zeroed header.
 */
#include "project/ProjectHeader.h"

#include <cstring>

TProjectHeader NewProjectHeader() {
    TProjectHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.version, "1.00", 4);
    return header;
}

TProjectHeader ProjectHeaderFromBytes(const char* bytes) {
    TProjectHeader header;
    std::memcpy(&header, bytes, sizeof header);
    return header;
}

QByteArray ProjectHeaderBytes(const TProjectHeader& header) {
    return QByteArray(reinterpret_cast<const char*>(&header), sizeof header);
}
