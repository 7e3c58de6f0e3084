#pragma once
// The lab archive window: the results of every published project, filtered by material, project,
// date range and text in the comments; the list fetches its rows as they are shown; the
// statistics page of the filtered results (the table and both plots of the main window's
// Statistics page); the CSV file and the report of the filtered results. One window at a time
// (the main window's command brings an open one to the front). It only reads the archive, so a
// database role that may only read can do all of it.
//
// The list's pages are read on the window's thread (a few hundred rows each); the reads of every
// filtered result (the statistics' samples, the CSV file, the report's rows) run on the reader's
// thread while the status line shows that the window is reading. A new filter drops the
// statistics read of the one before, so what the page shows is always the latest filter's.
#include "app/LabReader.h"
#include "lab/LabArchive.h"

#include <QIcon>
#include <QWidget>

class LabResultsModel;
class Prompter;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class StatisticsPage;
class StatusSink;

// The picture of the lab archive's command (a database drum).
QIcon LabArchiveIcon();

class LabArchiveWindow : public QWidget {
    Q_OBJECT
public:
    // A window of `parent` that is deleted when closed.
    LabArchiveWindow(Prompter& prompter, StatusSink& status, QWidget* parent = nullptr);
    ~LabArchiveWindow() override;

    // Opens the archive at `url` and lists every result; false (with the box shown) when it
    // cannot be opened.
    bool openArchive(const QString& url);
    // The archive again: the choices of the filters and the list (after a project was published).
    void reload();
    // The filter as the widgets set it, and listing it.
    lab::LabFilter currentFilter() const;
    void applyFilter();
    void exportCsv();
    void makeReport();
    void retranslate();
    // The project list's choices (done when the list is opened).
    void fillProjectChoices();

    lab::LabArchive& archive() { return archive_; }
    LabResultsModel* model() const { return model_; }
    LabReader* reader() const { return reader_; }
    // Some read of the whole filter is under way.
    bool reading() const { return reader_->busy(); }

    QComboBox* cbMaterial = nullptr;
    QComboBox* cbProject = nullptr;
    QDateEdit* deFrom = nullptr;
    QDateEdit* deTo = nullptr;
    QLineEdit* edComment = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnReload = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnReport = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblCount = nullptr;
    QLabel* lblReading = nullptr;
    QProgressBar* readingBar = nullptr;
    QTabWidget* pages = nullptr;
    QTableView* gridResults = nullptr;
    StatisticsPage* statsPage = nullptr;

private:
    void fillChoices();
    void showError(const QString& what, const lab::LabResult& result);
    // The statistics of the filter, read when the page is shown after the filter changed.
    void refreshStatistics();
    QStringList columnTitles() const;
    // The status line and the buttons while reads are under way.
    void showReading();

    Prompter& prompter_;
    StatusSink& status_;
    lab::LabArchive archive_;
    LabReader* reader_ = nullptr;
    LabReader::Ticket statsRead_;
    LabReader::Ticket exportRead_;
    LabReader::Ticket reportRead_;
    LabResultsModel* model_ = nullptr;
    QLabel* lblMaterial_ = nullptr;
    QLabel* lblProject_ = nullptr;
    QLabel* lblFrom_ = nullptr;
    QLabel* lblTo_ = nullptr;
    QLabel* lblComment_ = nullptr;
    QTimer* filterTimer_ = nullptr;
    bool statsStale_ = true;
    bool filling_ = false; // the filters' choices are being filled, not chosen
    bool projectsListed_ = false;
};

// The open lab archive window; null when none is open.
extern LabArchiveWindow* frmLabArchive;
