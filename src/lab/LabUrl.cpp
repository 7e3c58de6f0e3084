// Database URLs of the lab archive and where the archive is found when none is given.
#include "lab/LabArchive.h"

namespace lab {

LabResult ParseDbUrl(const QString& url, DbLocation& out) {
    out = {};
    return LabResult::failure(QStringLiteral("Not a database URL: %1").arg(url));
}

QString DefaultDbUrl() {
    return {};
}

QString ResolveDbUrl(const QString& commandLine, const QString& settingsValue) {
    return commandLine.isEmpty() ? settingsValue : commandLine;
}

} // namespace lab
