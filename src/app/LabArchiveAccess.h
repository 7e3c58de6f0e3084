#pragma once
// The windows' side of the lab archive without widgets: which archive the windows use, the check
// of an address before it is stored, publishing a project file, the CSV file of a filter and the
// report's input over a filter. The reads of a whole filter take a `stopped` check: they end early,
// with nothing written, once it says so.
#include "core/SafeFile.h"
#include "lab/LabArchive.h"
#include "report/ReportBuilder.h"
#include "table/GridFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IniSettings;

// The address stored in the settings file (empty: none).
QString StoredLabDbUrl(const IniSettings& settings);
bool StoreLabDbUrl(IniSettings& settings, const QString& url);
// The archive the windows use: TALVOSB7_LAB_DB, else the stored address, else the default file.
QString LabDbUrlInForce(const IniSettings* settings);

// True when the address carries a password (user:password@ or a password parameter).
bool LabUrlHasPassword(const QString& url);

// Adds the project file to the archive at `url`. `readOnly` tells that the archive refused because
// this user may only read it (nothing was tried then).
lab::LabResult PublishProjectFile(const QString& url, const QString& projectFile, lab::LabAddCounts& counts,
                                  bool& readOnly);

// The results of the filter as CSV (the export's text: header line, the 12 fields and the comment,
// lines ended by CR LF), through the safe writer. `written` receives the number of results.
struct LabCsvResult {
    lab::LabResult query; // the database's failure, if any
    FileResult file;      // the file's
    qint64 written = 0;
    bool ok() const { return query.ok && file.ok; }
};
LabCsvResult WriteLabCsv(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format,
                         const QStringList& titles, const QString& path,
                         const std::function<bool()>& stopped = {});

// The results of a filter as the report takes them: the records (56 bytes each) and their
// comments, in the list's order. Read in one pass on any thread; the texts are made as the report
// asks for them.
struct LabReportRows {
    QList<ResultRecord> records;
    QStringList comments;
};
lab::LabResult ReadLabReportRows(lab::LabArchive& archive, const lab::LabFilter& filter, LabReportRows& out,
                                 const std::function<bool()>& stopped = {});

// The report's input over the rows read. The titles, options and texts are the caller's.
ReportInput LabReportInput(std::shared_ptr<const LabReportRows> rows, const GridFormat& format);

// A line that names the filter for the report's heading ("Material: M300; 2024-01-01 … 2024-12-31").
QString LabFilterText(const lab::LabFilter& filter, const QString& materialTitle, const QString& projectTitle,
                      const QString& commentTitle);
