// The lab archive over Qt SQL.
#include "lab/LabArchive.h"

namespace lab {

// Example: message "Cannot open" with reason "disk full" gives "Cannot open: disk full"; an empty
// reason returns the message alone, with no trailing colon.
QString LabResult::text() const {
    return reason.isEmpty() ? message : message + QStringLiteral(": ") + reason;
}

struct LabArchive::Impl {};

LabArchive::LabArchive() : d(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is a complete type, because std::unique_ptr needs the full type to
// delete it.
LabArchive::~LabArchive() = default;

LabResult LabArchive::open(const QString&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
void LabArchive::close() {}
bool LabArchive::isOpen() const {
    return false;
}
bool LabArchive::readOnly() const {
    return true;
}
QString LabArchive::displayUrl() const {
    return {};
}
int LabArchive::schemaVersion() {
    return 1;
}
LabResult LabArchive::addProject(const QString&, LabAddCounts&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::projects(QList<LabProjectInfo>&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::materials(QStringList&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::count(const LabFilter&, qint64&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::rows(const LabFilter&, qint64, int, const GridFormat&, QList<LabRow>&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::samples(const LabFilter&, QList<StrengthSample>&) {
    return LabResult::failure(QStringLiteral("not yet"));
}
LabResult LabArchive::forEachRecord(const LabFilter&,
                                    const std::function<bool(const ResultRecord&, const QString&)>&) {
    return LabResult::failure(QStringLiteral("not yet"));
}

} // namespace lab
