/*
 * Shows a prepared report in a dialog: pages stacked in a scroll area, with a tool bar to print,
 * open, save, export, zoom, search and move between pages. Texts come from a built-in two-language
 * table that a key=value file can override. The pages widget places every page from its size alone
 * and asks shownPage for layouts only of the pages it paints; shownPage keeps a small cache of
 * them. A report still counting its pages is advanced in steps by a zero-interval timer, and
 * commands that need every page call finalPageCount first.
 */
#include "app/ReportPreview.h"

#include "app/ImageList.h"
#include "core/ControlText.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "report/ReportPainter.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// --- texts --------------------------------------------------------------------------------------

namespace {

// A text key with its pair of texts; Msg picks one of the pair.
struct ReportTextEntry {
    const char* key;
    MsgPair text;
};

// Built-in texts, searched in order by ReportText after the overrides.
const ReportTextEntry kReportTexts[] = {
    {"Preview", {"Предварительный просмотр", "Preview"}},
    {"Print", {"Печать", "Print"}},
    {"Load", {"Открыть", "Open"}},
    {"Save", {"Сохранить", "Save"}},
    {"Export", {"Экспорт", "Export"}},
    {"QuickExport", {"Быстрый экспорт в PDF", "Quick export to PDF"}},
    {"Zoom", {"Масштаб", "Zoom"}},
    {"WholePage", {"Страница целиком", "Whole page"}},
    {"PageWidth", {"По ширине страницы", "Page width"}},
    {"Find", {"Найти", "Find"}},
    {"FindNext", {"Найти далее", "Find next"}},
    {"FindPrevious", {"Найти назад", "Find previous"}},
    {"NotFound", {"Текст не найден: ", "Text not found: "}},
    {"FirstPage", {"Первая страница", "First page"}},
    {"PriorPage", {"Предыдущая страница", "Previous page"}},
    {"NextPage", {"Следующая страница", "Next page"}},
    {"LastPage", {"Последняя страница", "Last page"}},
    {"PageNumber", {"Номер страницы", "Page number"}},
    {"PdfFile", {"Файл PDF", "PDF file"}},
    {"BmpFile", {"Рисунок BMP", "BMP picture"}},
    {"JpegFile", {"Рисунок JPEG", "JPEG picture"}},
    {"GifFile", {"Рисунок GIF", "GIF picture"}},
    {"TextFile", {"Текстовый файл", "Text file"}},
    {"PreparedFile", {"Готовый отчет", "Prepared report"}},
    {"AllPages", {"Все страницы", "All pages"}},
    {"FromPage", {"С страницы", "From page"}},
    {"ToPage", {"По страницу", "To page"}},
    {"Resolution", {"Разрешение, точек на дюйм", "Resolution, dots per inch"}},
    {"Quality", {"Качество JPEG", "JPEG quality"}},
    {"Options", {"Параметры экспорта", "Export options"}},
    {"CantLoad", {"Не удалось открыть отчет: ", "Cannot open the report: "}},
    {"CantWrite", {"Не удалось записать: ", "Cannot write: "}},
    {"PrintFailed", {"Не удалось напечатать отчет", "The report could not be printed"}},
};

// Texts loaded by LoadReportTexts, created on first use and empty until a file is loaded.
QHash<QString, QString>& overrides() {
    static QHash<QString, QString> texts;
    return texts;
}

} // namespace

// An override wins only when its text is not empty, so a loaded line "Print=" falls back to the
// built-in text. A key found in neither place comes back as its own name: "Foo" gives "Foo".
QString ReportText(const char* key) {
    const QString name = QString::fromLatin1(key);
    const auto found = overrides().constFind(name);
    if (found != overrides().constEnd() && !found.value().isEmpty())
        return found.value();
    for (const ReportTextEntry& entry : kReportTexts)
        if (name == QLatin1String(entry.key))
            return Msg(entry.text);
    return name;
}

// Reads key=value lines as UTF-8. A file that opens replaces every earlier override, even if it
// holds no usable line, and a later duplicate key wins. A file that fails to open leaves the
// overrides as they were and returns false.
bool LoadReportTexts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QHash<QString, QString> texts;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // eq is -1 when the line has no '=' and 0 when the key would be empty; the check below
        // skips both cases.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')) ||
            eq <= 0)
            continue;
        // Both sides are trimmed: "  Print = Printout " stores "Print" with the value "Printout".
        texts.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    overrides() = texts;
    return true;
}

// --- the pages ------------------------------------------------------------------------------------

constexpr int kPageGap = 12;

// Pages of the preview kept laid out: those in view and a few around them.
constexpr int kShownPagesKept = 8;

// All pages one below the other; lays out and paints only the pages in the exposed area.
class ReportPagesWidget : public QWidget {
public:
    // paintEvent fills the whole exposed rectangle itself, grey between pages, so Qt need not
    // erase it first.
    explicit ReportPagesWidget(ReportPreview& preview) : QWidget(nullptr), preview_(preview) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Pixels per report unit, set by applyZoom. The tops depend on it, so measure must run again
    // after it changes.
    double zoom = 1.0;
    // The find hit; its text index is passed to PaintReportPage only for the page it lies on.
    ReportFindHit highlight;
    int paintedPages = 0; // pages painted by the last paint event

    // The tops of the pages at this zoom, from the page sizes alone (no page is laid out).
    void measure() {
        const ReportPages& report = preview_.pages();
        const int count = report.pagesCounted();
        // count + 1 entries, the last being the end of the content. Two pages 100 units high at
        // zoom 1 give tops 12 and 124, and an end of 236.
        tops_.resize(count + 1);
        widest_ = 0;
        int y = kPageGap;
        for (int p = 0; p < count; ++p) {
            tops_[p] = y;
            const QSizeF size = report.pageSize(p);
            // The widest page sets the content width, so narrower pages are centred within it.
            widest_ = std::max(widest_, pixels(size.width()));
            y += pixels(size.height()) + kPageGap;
        }
        tops_[count] = y;
    }
    // A page index outside 0..count-1 gets an empty size at its clamped top. For index count that
    // is a zero-height rectangle at the content's end. Before measure has run, the top is the gap.
    QRect pageRect(int page) const {
        const ReportPages& report = preview_.pages();
        const int count = report.pagesCounted();
        const int clamped = std::clamp(page, 0, count);
        const int y = tops_.isEmpty() ? kPageGap : tops_.at(clamped);
        const QSizeF size = page >= 0 && page < count ? report.pageSize(page) : QSizeF();
        const int w = pixels(size.width());
        // Pages are centred but kept at least one gap from the left edge: in a widget 800 wide, a
        // 600-pixel page starts at 100, and a 900-pixel page starts at 12.
        return QRect(std::max(kPageGap, (width() - w) / 2), y, w, pixels(size.height()));
    }
    QSize contentSize() const {
        // Height is the end of the last page together with its gap below.
        return QSize(widest_ + 2 * kPageGap, tops_.isEmpty() ? kPageGap : tops_.last());
    }
    // The search runs over tops 1..count-1, so the result lies in 0..count-1. With tops 12, 124,
    // 236, y = 122 gives page 0, and y = 123 gives page 1 because y + 1 reaches that page's top.
    int pageAt(int y) const {
        const int count = preview_.pages().pagesCounted();
        if (count == 0)
            return 0;
        // The first page whose bottom gap reaches below y.
        const auto next = std::upper_bound(tops_.begin() + 1, tops_.begin() + count, y + 1);
        return int(next - tops_.begin()) - 1;
    }

protected:
    // Starts at the page under the exposed top and stops at the first page below the exposed
    // bottom, so only visible pages are laid out through shownPage. paintedPages counts them for
    // pagesPaintedLast.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), QColor(128, 128, 128));
        paintedPages = 0;
        const int count = preview_.pages().pagesCounted();
        const ReportPages& report = preview_.pages();
        for (int p = pageAt(event->rect().top()); p < count; ++p) {
            const QRect r = pageRect(p);
            if (r.top() > event->rect().bottom())
                break;
            if (!r.intersects(event->rect()))
                continue;
            painter.fillRect(r, Qt::white);
            painter.save();
            // PaintReportPage draws from the page's own origin; the clip keeps anything that
            // overflows inside the white page.
            painter.translate(r.topLeft());
            painter.setClipRect(QRect(QPoint(0, 0), r.size()));
            PaintReportPage(painter, report.fonts(), preview_.shownPage(p), logicalDpiX(), zoom,
                            highlight.page == p ? highlight.textIndex : -1);
            painter.restore();
            ++paintedPages;
        }
    }

private:
    // Rounds up, so a fractional size keeps its last pixel row: 793.7 units at zoom 1 give 794
    // pixels.
    int pixels(double units) const { return int(std::ceil(units * zoom)); }
    ReportPreview& preview_;
    QList<int> tops_; // top of each page, then the end of the last
    int widest_ = 0;
};

// --- the window ----------------------------------------------------------------------------------

ReportPreview::ReportPreview(PreparedReport report, Prompter& prompter, QWidget* parent)
    : ReportPreview(std::make_shared<PreparedReportPages>(std::move(report)), prompter, parent) {}

// Builds the tool bar, the scroll area with the pages widget, and the counting timer. setReport
// runs last because it uses counter_, pages_, pageSpin_ and scroll_. It is handed report_ itself,
// moved out, and stores it back.
ReportPreview::ReportPreview(std::shared_ptr<const ReportPages> report, Prompter& prompter, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), prompter_(prompter) {
    setWindowTitle(ReportText("Preview"));
    setObjectName(QStringLiteral("frxPreview"));
    resize(1000, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar_ = new QToolBar(this);
    layout->addWidget(toolBar_);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // no zoom to fit that toggles the bar
    pages_ = new ReportPagesWidget(*this);
    scroll_->setWidget(pages_);
    // Lets eventFilter re-fit on viewport resizes and zoom on Ctrl+wheel.
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    // Each command gets its text and tool tip from ReportText and an object name; the action is
    // returned for its icon, shortcut or short text.
    const auto add = [&](const char* name, const char* key, auto slot) {
        QAction* action = toolBar_->addAction(ReportText(key), this, slot);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(PlainTextAsRichText(ReportText(key)));
        return action;
    };
    // Pictures for the file commands and the find arrows, their names as tool tips, so that the
    // bar fits in full in either language.
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QAction* print = add("btnPrint", "Print", [this] { printReport(); });
    print->setShortcut(QKeySequence::Print);
    print->setIcon(ImageList1::icon(ImageList1::Report));
    add("btnLoad", "Load", [this] { loadReport(); })->setIcon(ImageList1::icon(ImageList1::Open));
    add("btnSave", "Save", [this] { saveReport(); })->setIcon(ImageList1::icon(ImageList1::Save));
    // Export: a menu of the five formats.
    auto* exportButton = new QToolButton(toolBar_);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(ReportText("Export"));
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* exportMenu = new QMenu(exportButton);
    // Only the menu order comes from this list; exportReport finds file names by the kind's value.
    const std::pair<ExportKind, const char*> kinds[] = {{ExportKind::Pdf, "PdfFile"},
                                                        {ExportKind::Bmp, "BmpFile"},
                                                        {ExportKind::Jpeg, "JpegFile"},
                                                        {ExportKind::Gif, "GifFile"},
                                                        {ExportKind::Text, "TextFile"}};
    for (const auto& [kind, key] : kinds) {
        // A structured binding cannot be captured by a lambda before C++20, hence the copy.
        const ExportKind k = kind;
        exportMenu->addAction(ReportText(key), this, [this, k] { exportReport(k); });
    }
    exportButton->setMenu(exportMenu);
    toolBar_->addWidget(exportButton);
    // The format's name on the button, the whole command as its tool tip.
    add("btnQuickExport", "QuickExport", [this] { quickExport(); })->setIconText(QStringLiteral("PDF"));
    toolBar_->addSeparator();

    zoomBox_ = new QComboBox(toolBar_);
    zoomBox_->setObjectName(QStringLiteral("btnZoom"));
    zoomBox_->setToolTip(PlainTextAsRichText(ReportText("Zoom")));
    zoomBox_->addItem(ReportText("WholePage"));
    zoomBox_->addItem(ReportText("PageWidth"));
    for (const int percent : {25, 50, 75, 100, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(percent), percent);
    zoomBox_->setCurrentIndex(1);
    // activated fires only on a user's choice, not on setCurrentIndex, so setting the box in code
    // does not re-zoom.
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            setZoom(ZoomMode::WholePage);
        else if (index == 1)
            setZoom(ZoomMode::PageWidth);
        else
            setZoom(ZoomMode::Percent, zoomBox_->itemData(index).toInt());
    });
    toolBar_->addWidget(zoomBox_);
    toolBar_->addSeparator();

    findEdit_ = new QLineEdit(toolBar_);
    findEdit_->setObjectName(QStringLiteral("btnFind"));
    findEdit_->setPlaceholderText(ReportText("Find"));
    findEdit_->setMaximumWidth(160);
    // Room for its hint: the box never shrinks to a letter.
    findEdit_->setMinimumWidth(
        std::min(160, findEdit_->fontMetrics().horizontalAdvance(findEdit_->placeholderText()) + 24));
    toolBar_->addWidget(findEdit_);
    // Enter searches forward, like Find next.
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] { find(findEdit_->text()); });
    QAction* next = add("btnFindNext", "FindNext", [this] { find(findEdit_->text()); });
    next->setShortcut(QKeySequence::FindNext);
    next->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QAction* previous = add("btnFindPrevious", "FindPrevious", [this] { find(findEdit_->text(), true); });
    previous->setShortcut(QKeySequence::FindPrevious);
    previous->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    toolBar_->addSeparator();

    add("btnFirst", "FirstPage", [this] { setCurrentPage(0); })->setText(QStringLiteral("|<"));
    // setCurrentPage clamps, so Prior on the first page stays there.
    add("btnPrior", "PriorPage", [this] { setCurrentPage(currentPage_ - 1); })->setText(QStringLiteral("<"));
    pageSpin_ = new QSpinBox(toolBar_);
    pageSpin_->setObjectName(QStringLiteral("edtPage"));
    pageSpin_->setKeyboardTracking(false); // a typed number counts on Enter, the arrows at once
    pageSpin_->setToolTip(ReportText("PageNumber"));
    // The spin box shows pages from 1; setCurrentPage takes them from 0. updateNavigator blocks
    // this signal while it sets the box.
    connect(pageSpin_, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    toolBar_->addWidget(pageSpin_);
    add("btnNext", "NextPage", [this] { setCurrentPage(currentPage_ + 1); })->setText(QStringLiteral(">"));
    // Asks for the full count first; setCurrentPage still clamps to the pages counted so far.
    add("btnLast", "LastPage", [this] {
        setCurrentPage(finalPageCount() - 1);
    })->setText(QStringLiteral(">|"));

    // The window is never narrower than its tool bar (up to the screen's width), so that no
    // command hides behind the bar's overflow button.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    setMinimumWidth(std::min(toolBar_->sizeHint().width(), available.width()));
    resize(std::max(width(), minimumWidth()), height());

    // Scrolling by hand makes current the page under a point one third down the view: with a
    // viewport 600 high, the probe is at value + 200. scrollToPage sets paging_ so this does not
    // replace the page it was asked to show.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (paging_)
            return;
        currentPage_ = pages_->pageAt(value + scroll_->viewport()->height() / 3);
        updateNavigator();
    });
    // With a zero interval, the timer fires each time the event loop has handled the pending
    // events, so counting goes on between them.
    counter_ = new QTimer(this);
    counter_->setInterval(0);
    connect(counter_, &QTimer::timeout, this, [this] { countStep(); });
    setReport(std::move(report_));
}

ReportPreview::~ReportPreview() = default;

int ReportPreview::pagesPaintedLast() const {
    return pages_->paintedPages;
}

// Returns the cached layout, or lays out this page and up to two after it in one request, adds
// those not yet cached, and drops the oldest entries beyond kShownPagesKept. A page the report did
// not return yields a static empty page.
const ReportPage& ReportPreview::shownPage(int page) const {
    for (const auto& [index, laid] : shown_)
        if (index == page)
            return laid;
    // The page and the ones after it that the view is likely to show next, in one run.
    const int after = std::max(0, std::min(2, report_->pagesCounted() - 1 - page));
    const QList<ReportPage> laid = report_->pages(page, page + after);
    for (qsizetype i = 0; i < laid.size(); ++i) {
        const int index = page + int(i);
        if (std::none_of(shown_.begin(), shown_.end(), [&](const auto& kept) { return kept.first == index; }))
            shown_.append({index, laid.at(i)});
    }
    while (shown_.size() > kShownPagesKept)
        shown_.removeFirst();
    for (const auto& [index, kept] : shown_)
        if (index == page)
            return kept;
    static const ReportPage none;
    return none;
}

int ReportPreview::finalPageCount() {
    // The count is read before the extra step, so a step taken here does not change the returned
    // value.
    const int count = report_->pageCount();
    if (counter_->isActive())
        countStep();
    return count;
}

void ReportPreview::countStep() {
    // A step of the first pass between events, so that the window stays responsive; the pages
    // found so far can be shown and named meanwhile.
    const bool done = report_->countMore(30);
    // Re-measures and resizes the widget, so the scroll range grows as pages are found.
    pages_->measure();
    pages_->resize(std::max(pages_->contentSize().width(), scroll_->viewport()->width()),
                   pages_->contentSize().height());
    updateNavigator();
    if (done) {
        counter_->stop();
        shown_.clear(); // their page count was not final yet
        pages_->update();
    }
}

// A new report resets the cache, the find position and highlight, the current page and the scroll
// position. The first counting step runs before applyZoom, so the first page's size is known to
// it.
void ReportPreview::setReport(std::shared_ptr<const ReportPages> report) {
    report_ = std::move(report);
    shown_.clear();
    // A report still counting its pages: the first step here, so that the first page is there
    // when the window shows, the rest between events.
    if (!report_->countMore(100))
        counter_->start();
    else
        counter_->stop();
    hit_ = {};
    pages_->highlight = {};
    currentPage_ = 0;
    applyZoom();
    updateNavigator();
    scroll_->verticalScrollBar()->setValue(0);
}

// Blocking the spin box keeps setRange and setValue from calling setCurrentPage and scrolling.
// Five pages counted with page index 2 current show "3 / 5". With none counted, the range is 0..0.
void ReportPreview::updateNavigator() {
    const QSignalBlocker block(pageSpin_);
    pageSpin_->setRange(report_->pagesCounted() > 0 ? 1 : 0, report_->pagesCounted());
    pageSpin_->setSuffix(QStringLiteral(" / %1").arg(report_->pagesCounted()));
    pageSpin_->setValue(currentPage_ + 1);
}

void ReportPreview::setCurrentPage(int page) {
    // Nothing to show when no page is counted yet.
    if (report_->pagesCounted() == 0)
        return;
    currentPage_ = std::clamp(page, 0, report_->pagesCounted() - 1);
    scrollToPage(currentPage_);
    updateNavigator();
}

void ReportPreview::scrollToPage(int page) {
    // The scroll area moves the pages on the bar's valueChanged: the signal must get through, only
    // the page counter must not follow it (the named page may lie low on the last screen).
    const int target = pages_->pageRect(page).top() - kPageGap;
    paging_ = true;
    scroll_->verticalScrollBar()->setValue(target);
    paging_ = false;
}

void ReportPreview::setZoom(ZoomMode mode, int percent) {
    zoomMode_ = mode;
    // The percentage is clamped to 10..800; applyZoom clamps the resulting zoom again.
    zoomPercent_ = std::clamp(percent, 10, 800);
    applyZoom();
}

// Fits against the first page's size, or A4Landscape before any page is counted, and against the
// viewport less a gap on each side. A 1000x700 viewport gives 976x676; for a 1122.5x793.7 page,
// page width gives 976/1122.5 ≈ 0.869, and whole page takes the smaller ratio, 676/793.7 ≈ 0.852.
void ReportPreview::applyZoom() {
    const QSizeF page = report_->pagesCounted() == 0 ? A4Landscape() : report_->pageSize(0);
    const QSize view = scroll_->viewport()->size() - QSize(2 * kPageGap, 2 * kPageGap);
    switch (zoomMode_) {
    case ZoomMode::WholePage:
        zoom_ = std::min(view.width() / page.width(), view.height() / page.height());
        break;
    case ZoomMode::PageWidth:
        zoom_ = view.width() / page.width();
        break;
    case ZoomMode::Percent:
        zoom_ = zoomPercent_ / 100.0;
        break;
    }
    // A viewport smaller than the gaps makes view negative; the clamp keeps the zoom positive.
    zoom_ = std::clamp(zoom_, 0.05, 8.0);
    pages_->zoom = zoom_;
    pages_->measure();
    // At least as wide as the viewport, so pageRect centres pages in the visible area.
    pages_->resize(std::max(pages_->contentSize().width(), scroll_->viewport()->width()),
                   pages_->contentSize().height());
    // pageRect reads the tops just measured, so scrolling comes after measure.
    scrollToPage(currentPage_);
    pages_->update();
}

// The page size in report units used while no page is counted.
QSizeF ReportPreview::A4Landscape() {
    return QSizeF(1122.5, 793.7);
}

void ReportPreview::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Every dialog resize re-applies the zoom, in percent mode too, so widths and centring follow
    // the viewport.
    applyZoom();
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event) {
    // Viewport resizes re-fit only the two fit modes.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize && zoomMode_ != ZoomMode::Percent)
        applyZoom();
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Ctrl+wheel steps 10 points from the zoom in effect and switches to percent mode:
            // page width at 0.869 becomes 87%, then 97% on a wheel turn away from the user. The
            // event is consumed, so the view does not scroll.
            const int percent = int(std::lround(zoom_ * 100));
            setZoom(ZoomMode::Percent, wheel->angleDelta().y() > 0 ? percent + 10 : percent - 10);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Counts every page first, so the search covers the whole report, then continues from the previous
// hit. A miss stores the empty hit, so its highlight disappears on the repaint.
bool ReportPreview::find(const QString& text, bool backwards) {
    finalPageCount();
    const ReportFindHit hit = FindInReport(*report_, text, hit_, backwards);
    hit_ = hit;
    pages_->highlight = hit;
    if (!hit.found()) {
        pages_->update();
        return false;
    }
    const QRect page = pages_->pageRect(hit.page);
    const QRectF box = shownPage(hit.page).texts.value(hit.textIndex).box;
    // The hit's box is in page units; the zoom turns it into pixels. A 50-pixel margin keeps the
    // text off the view's edge.
    scroll_->ensureVisible(page.left() + int(box.center().x() * zoom_),
                           page.top() + int(box.center().y() * zoom_), 50, 50);
    // Set after ensureVisible, whose scrolling has already moved currentPage_ to the page under
    // the view's upper third.
    currentPage_ = hit.page;
    updateNavigator();
    pages_->update();
    return true;
}

// An error box with only an OK button, through the prompter.
void ReportPreview::showError(const QString& text) {
    prompter_.messageBox(
        MessageBoxRequest{text, ApplicationTitle, {PromptButton::Ok}, PromptIcon::Error, PromptButton::Ok});
}

// Prints in landscape on the full page. The dialog offers 1..page count, preset to all of them.
// Without a chosen page range, a default range goes to pagesOf together with the page count.
void ReportPreview::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setFullPage(true);
    printer.setFromTo(1, finalPageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, report_->pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ReportPageRange range;
    if (printer.printRange() == QPrinter::PageRange)
        range = ReportPageRange{printer.fromPage() - 1, printer.toPage() - 1};
    QPainter painter;
    if (!painter.begin(&printer)) {
        showError(ReportText("PrintFailed"));
        return;
    }
    // Only the pages of the range are laid out, a few at a time.
    bool first = true;
    const bool printed =
        ForEachReportPage(*report_, range.pagesOf(report_->pageCount()), [&](int, const ReportPage& page) {
            // A new sheet before every page but the first; a refused newPage stops the run, and
            // the print is reported as failed.
            if (!first && !printer.newPage())
                return false;
            first = false;
            PaintReportPage(painter, report_->fonts(), page, printer.resolution());
            return true;
        });
    painter.end();
    if (!printed)
        showError(ReportText("PrintFailed"));
}

// Document name plus suffix: "run1" with "pdf" gives "run1.pdf". Empty when no document name is
// set.
QString ReportPreview::proposedName(const QString& suffix) const {
    return documentName_.isEmpty() ? QString() : documentName_ + QLatin1Char('.') + suffix;
}

namespace {
// A file-dialog filter such as "PDF file (*.pdf)", in the interface language.
QString filterOf(const char* key, const char* pattern) {
    return ReportText(key) + QStringLiteral(" (") + QLatin1String(pattern) + QLatin1Char(')');
}
} // namespace

// A cancelled dialog does nothing. A load error is shown and the current report stays. A loaded
// report replaces it through setReport.
void ReportPreview::loadReport() {
    FileDialogRequest request;
    request.title = ReportText("Load");
    request.filters = {filterOf("PreparedFile", "*.talvorep")};
    const QString path = prompter_.openFileName(request);
    if (path.isEmpty())
        return;
    PreparedReport loaded;
    const ReportWriteResult result = LoadPreparedReport(path, loaded);
    if (!result.ok) {
        showError(ReportText("CantLoad") + result.error);
        return;
    }
    setReport(std::make_shared<PreparedReportPages>(std::move(loaded)));
}

void ReportPreview::saveReport() {
    // Counts every page before saving.
    finalPageCount();
    FileDialogRequest request;
    request.title = ReportText("Save");
    request.filters = {filterOf("PreparedFile", "*.talvorep")};
    request.defaultSuffix = QString::fromLatin1(kPreparedReportExtension);
    request.fileName = proposedName(request.defaultSuffix);
    request.directory = documentFolder_;
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;
    const ReportWriteResult result = SavePreparedReport(*report_, path);
    if (!result.ok)
        showError(ReportText("CantWrite") + result.error);
}

// optionsAsker_, when set, takes the place of the dialog. A "to" page below "from" is raised to
// it: from 3 and to 1 give pages 2..2 counted from 0. Resolution is asked only for picture formats
// and quality only for JPEG; other fields keep the caller's values.
bool ReportPreview::askOptions(ExportKind kind, ReportExportOptions& options) {
    if (optionsAsker_)
        return optionsAsker_(kind, options);
    QDialog dialog(this);
    dialog.setWindowTitle(ReportText("Options"));
    auto* form = new QFormLayout(&dialog);
    auto* from = new QSpinBox(&dialog);
    auto* to = new QSpinBox(&dialog);
    from->setRange(1, std::max(1, finalPageCount()));
    to->setRange(1, std::max(1, report_->pageCount()));
    to->setValue(report_->pageCount());
    auto* allPages = new QLabel(&dialog);
    allPages->setTextFormat(Qt::PlainText);
    allPages->setText(ReportText("AllPages") + QStringLiteral(": ") + QString::number(report_->pageCount()));
    form->addRow(allPages);
    form->addRow(ReportText("FromPage"), from);
    form->addRow(ReportText("ToPage"), to);
    QSpinBox* dpi = nullptr;
    QSpinBox* quality = nullptr;
    if (kind == ExportKind::Bmp || kind == ExportKind::Jpeg || kind == ExportKind::Gif) {
        dpi = new QSpinBox(&dialog);
        dpi->setRange(36, 600);
        dpi->setValue(int(options.dpi));
        form->addRow(ReportText("Resolution"), dpi);
    }
    if (kind == ExportKind::Jpeg) {
        quality = new QSpinBox(&dialog);
        quality->setRange(10, 100);
        quality->setValue(options.jpegQuality);
        form->addRow(ReportText("Quality"), quality);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.range = ReportPageRange{from->value() - 1, std::max(from->value(), to->value()) - 1};
    if (dpi)
        options.dpi = dpi->value();
    if (quality)
        options.jpegQuality = quality->value();
    return true;
}

// Counts every page before writing. Only PDF gets the document name. A kind outside the switch
// returns a default result.
ReportWriteResult ReportPreview::exportTo(ExportKind kind, const QString& path,
                                          const ReportExportOptions& options) {
    finalPageCount();
    switch (kind) {
    case ExportKind::Pdf:
        return SaveReportPdf(*report_, path, options.range, documentName_);
    case ExportKind::Text:
        return SaveReportText(*report_, path, options.range);
    case ExportKind::Bmp:
        return SaveReportImages(*report_, path, ReportImageFormat::Bmp, options.dpi, options.range);
    case ExportKind::Jpeg:
        return SaveReportImages(*report_, path, ReportImageFormat::Jpeg, options.dpi, options.range,
                                options.jpegQuality);
    case ExportKind::Gif:
        return SaveReportImages(*report_, path, ReportImageFormat::Gif, options.dpi, options.range);
    }
    return {};
}

// The options come before the file name, so a cancelled options dialog asks for no file.
void ReportPreview::exportReport(ExportKind kind) {
    ReportExportOptions options;
    if (!askOptions(kind, options))
        return;
    static const struct {
        const char* key;
        const char* pattern;
        const char* suffix;
    } kFiles[] = {{"PdfFile", "*.pdf", "pdf"},
                  {"BmpFile", "*.bmp", "bmp"},
                  {"JpegFile", "*.jpg", "jpg"},
                  {"GifFile", "*.gif", "gif"},
                  {"TextFile", "*.txt", "txt"}};
    // kFiles is indexed by the kind's value, so its rows must stay in the order of ExportKind's
    // values.
    const auto& file = kFiles[int(kind)];
    FileDialogRequest request;
    request.title = ReportText("Export");
    request.filters = {filterOf(file.key, file.pattern)};
    request.defaultSuffix = QString::fromLatin1(file.suffix);
    request.fileName = proposedName(request.defaultSuffix);
    request.directory = documentFolder_;
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;
    const ReportWriteResult result = exportTo(kind, path, options);
    if (!result.ok)
        showError(ReportText("CantWrite") + result.error);
}

// Always PDF, with default options and no options dialog.
void ReportPreview::quickExport() {
    FileDialogRequest request;
    request.title = ReportText("QuickExport");
    request.filters = {filterOf("PdfFile", "*.pdf")};
    request.defaultSuffix = QStringLiteral("pdf");
    request.fileName = proposedName(request.defaultSuffix);
    request.directory = documentFolder_;
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;
    const ReportWriteResult result = exportTo(ExportKind::Pdf, path, {});
    if (!result.ok)
        showError(ReportText("CantWrite") + result.error);
}

// An assignable hook; by default it shows the preview modally with exec and returns when it
// closes.
std::function<void(ReportPreview&)> ShowReportPreview = [](ReportPreview& preview) { preview.exec(); };
