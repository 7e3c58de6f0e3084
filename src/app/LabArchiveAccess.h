#pragma once
// The windows' side of the lab archive without widgets: which archive the windows use, the check
// of an address before it is stored, publishing a project file, the CSV file of a filter and the
// report's input over a filter (read a page at a time, never the whole filter in memory).
#include "core/SafeFile.h"
#include "lab/LabArchive.h"
#include "report/ReportBuilder.h"
#include "table/GridFormat.h"

#include <QString>
#include <QStringList>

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
                         const QStringList& titles, const QString& path);

// The report's input over `rowCount` results of the filter: cells and comments are read from the
// archive a page at a time as the report asks for them (the archive must stay open meanwhile).
// The titles, options and texts are the caller's.
ReportInput LabReportInput(lab::LabArchive& archive, const lab::LabFilter& filter, const GridFormat& format,
                           qint64 rowCount);

// A line that names the filter for the report's heading ("Material: M300; 2024-01-01 … 2024-12-31").
QString LabFilterText(const lab::LabFilter& filter, const QString& materialTitle, const QString& projectTitle,
                      const QString& commentTitle);
