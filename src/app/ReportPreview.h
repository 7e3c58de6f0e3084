#pragma once
// The report's preview window: the pages of a prepared report with exactly these commands:
// print, load, save, export (PDF, BMP, JPEG, GIF, plain text), zoom, find, the page navigator
// and quick export (PDF). Pages are laid out and painted when they come into view and only a few
// are kept, so a report of any size shows its first page at once. File names are asked through
// the Prompter.
#include "core/Messages.h"
#include "report/ReportDocument.h"
#include "report/ReportWriters.h"

#include <QDialog>
#include <QHash>
#include <QSizeF>

#include <functional>
#include <memory>

class Prompter;
class QComboBox;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTimer;
class QToolBar;
class ReportPagesWidget;

// Texts of the report's own windows; a file of the program's language folder may replace them
// (LoadReportTexts).
QString ReportText(const char* key);
// Reads "key=value" lines (UTF-8) of a report text file; false when it cannot be read.
bool LoadReportTexts(const QString& path);

struct ReportExportOptions {
    ReportPageRange range;
    double dpi = 96;
    int jpegQuality = 90;
};

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ExportKind { Pdf, Bmp, Jpeg, Gif, Text };
    enum class ZoomMode { WholePage, PageWidth, Percent };

    ReportPreview(PreparedReport report, Prompter& prompter, QWidget* parent = nullptr);
    ReportPreview(std::shared_ptr<const ReportPages> report, Prompter& prompter, QWidget* parent = nullptr);
    ~ReportPreview() override;

    const ReportPages& pages() const { return *report_; }
    // Every page laid out (for comparing; the window itself holds only the pages in view).
    PreparedReport report() const { return report_->prepared(); }
    // A page as shown, from the small cache of the pages last in view.
    const ReportPage& shownPage(int page) const;
    QToolBar* toolBar() const { return toolBar_; }

    int currentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    // Zoom: whole page, page width, or a percentage (100 = true size at 96 dpi).
    void setZoom(ZoomMode mode, int percent = 100);
    double zoomFactor() const { return zoom_; }
    // Pages painted by the last paint of the page area (only those in view are painted).
    int pagesPaintedLast() const;

    // Find: the next (or previous) hit of the text; false when there is none.
    bool find(const QString& text, bool backwards = false);
    ReportFindHit lastHit() const { return hit_; }

    // The commands; each asks for its file through the Prompter.
    void printReport();
    void loadReport();
    void saveReport();
    void exportReport(ExportKind kind);
    void quickExport();
    // Writes an export without asking (the step after the dialogs).
    ReportWriteResult exportTo(ExportKind kind, const QString& path, const ReportExportOptions& options);
    // The name the save and export dialogs propose (the project's name) and the PDF's title.
    // The dialogs start in `folder` (may be empty).
    void setDocumentName(const QString& name, const QString& folder = {}) {
        documentName_ = name;
        documentFolder_ = folder;
    }
    const QString& documentName() const { return documentName_; }
    // How the export options are asked (a small dialog by default; tests replace it).
    void setOptionsAsker(std::function<bool(ExportKind, ReportExportOptions&)> asker) {
        optionsAsker_ = std::move(asker);
    }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setReport(std::shared_ptr<const ReportPages> report);
    // The final page count (the first pass finished when it was still going on).
    int finalPageCount();
    void countStep();
    void applyZoom();
    void scrollToPage(int page);
    void updateNavigator();
    void showError(const QString& text);
    static QSizeF A4Landscape();
    bool askOptions(ExportKind kind, ReportExportOptions& options);
    QString proposedName(const QString& suffix) const;

    std::shared_ptr<const ReportPages> report_;
    // The pages last laid out for the view, by page number, oldest first.
    mutable QList<std::pair<int, ReportPage>> shown_;
    Prompter& prompter_;
    QToolBar* toolBar_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ReportPagesWidget* pages_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QSpinBox* pageSpin_ = nullptr;
    QTimer* counter_ = nullptr; // goes on with the first pass of a report still counting its pages
    int currentPage_ = 0;
    bool paging_ = false; // the view moves to a named page: the counter keeps that page
    QString documentName_;
    QString documentFolder_;
    double zoom_ = 1.0;
    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    int zoomPercent_ = 100;
    ReportFindHit hit_;
    std::function<bool(ExportKind, ReportExportOptions&)> optionsAsker_;
};

// How the main window shows the preview (modal by default); tests replace it.
extern std::function<void(ReportPreview&)> ShowReportPreview;
