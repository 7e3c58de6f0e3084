/*
 * Shows the lab archive's results in a window: filter controls above tabs holding a paged results
 * grid and a statistics page, with buttons to reload, export CSV and build a report. The window
 * keeps one archive_ that feeds the model and the choice lists. Longer work (statistics samples,
 * the CSV file and the report's rows) goes through a LabReader whose address openArchive sets,
 * each request giving a read function and a done function. openArchive leads to reload, which
 * refills the choices and applies the filter. applyFilter drops the statistics read in flight and
 * marks them stale, and showReading sets the busy marks and buttons after each change.
 */
#include "app/LabArchiveWindow.h"

#include "app/LabArchiveAccess.h"
#include "app/LabResultsModel.h"
#include "app/LabTexts.h"
#include "app/ReportPreview.h"
#include "app/StatisticsPage.h"

#include "core/ControlText.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/StatusSink.h"
#include "lang/LangFiles.h"
#include "report/ReportLayout.h"
#include "report/StatisticsReport.h"
#include "settings/MainWindowSettings.h"
#include "settings/SettingsIni.h"
#include "table/GridRows.h"
#include "table/GridText.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

// Set by the constructor and cleared by the destructor only while it still points at this window.
LabArchiveWindow* frmLabArchive = nullptr;

namespace {

// The first day a result can carry (the instrument writes years 2000 to 2099); the day before it
// stands for "no limit".
const QDate kNoDate(1999, 12, 31);

// The kNoDate day reads as an invalid QDate, which currentFilter passes on as an open end of the
// range.
QDate dateOf(const QDateEdit* edit) {
    return edit->date() == kNoDate ? QDate() : edit->date();
}

QString labLang(const char* key) {
    return GetLangMessage(QString::fromLatin1(key));
}

void showBox(Prompter& prompter, const QString& text, PromptIcon icon) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = ApplicationTitle;
    request.buttons = {PromptButton::Ok};
    request.icon = icon;
    prompter.messageBox(request);
}

QDateEdit* newDateEdit(QWidget* parent, const char* name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The range starts at kNoDate, the edit's minimum, where QDateEdit shows the special value
    // text that retranslate sets instead of a date. A new edit starts there, meaning no limit.
    edit->setDateRange(kNoDate, QDate(2099, 12, 31));
    edit->setDate(kNoDate);
    return edit;
}

// A choice list that is filled when it is opened (its owner's fill runs first).
class FilledOnOpenComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> beforeOpen;
    // beforeOpen runs before the popup is shown, so the list shown already holds what it filled.
    void showPopup() override {
        if (beforeOpen)
            beforeOpen();
        QComboBox::showPopup();
    }
};

// Shapes are laid out on a 16-unit grid scaled by s: size 16 gives s = 1 and size 32 gives s = 2,
// so the lid is 3.5 or 7 pixels high.
QPixmap drumPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 16.0;
    const QRectF body(2.5 * s, 3 * s, 11 * s, 10.5 * s);
    const qreal lid = 3.5 * s;
    // The pen is at least one pixel wide at any size.
    p.setPen(QPen(QColor(40, 70, 110), std::max(1.0, s)));
    p.setBrush(QColor(110, 160, 215));
    QPainterPath drum;
    drum.moveTo(body.left(), body.top() + lid / 2);
    drum.lineTo(body.left(), body.bottom() - lid / 2);
    // arcTo takes degrees: starting at 180 and sweeping 180 more draws the lower half of the
    // bottom ellipse, from the left side to the right.
    drum.arcTo(QRectF(body.left(), body.bottom() - lid, body.width(), lid), 180, 180);
    drum.lineTo(body.right(), body.top() + lid / 2);
    // The sweep of -180 runs from the right side through the lower half of the top ellipse back to
    // the left, closing the body. The lid is filled over it afterwards.
    drum.arcTo(QRectF(body.left(), body.top(), body.width(), lid), 0, -180);
    p.drawPath(drum);
    // Bands between the stored layers, then the lid.
    p.setBrush(Qt::NoBrush);
    for (const qreal y : {body.top() + 3.5 * s, body.top() + 6.5 * s})
        p.drawArc(QRectF(body.left(), y, body.width(), lid), 180 * 16, 180 * 16);
    p.setBrush(QColor(170, 205, 240));
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));
    return pixmap;
}

} // namespace

QIcon LabArchiveIcon() {
    QIcon icon;
    // Both sizes are added so the icon has a drawing made for 16 and for 32 pixels.
    icon.addPixmap(drumPixmap(16));
    icon.addPixmap(drumPixmap(32));
    return icon;
}

LabArchiveWindow::LabArchiveWindow(Prompter& prompter, StatusSink& status, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), status_(status) {
    setObjectName(QStringLiteral("frmLabArchive"));
    // Closing the window deletes it, and the destructor then clears frmLabArchive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(LabArchiveIcon());
    frmLabArchive = this;

    const auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        // Plain text keeps markup in translated texts from being interpreted.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    lblMaterial_ = label("LabelMaterial");
    lblProject_ = label("LabelProject");
    lblFrom_ = label("LabelFrom");
    lblTo_ = label("LabelTo");
    lblComment_ = label("LabelComment");
    cbMaterial = new QComboBox(this);
    cbMaterial->setObjectName(QStringLiteral("cbMaterial"));
    cbMaterial->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbMaterial->setMinimumContentsLength(12);
    // The projects are listed with their counts and dates, which costs the database a pass over
    // every result: only when the list is opened.
    auto* projects = new FilledOnOpenComboBox(this);
    projects->beforeOpen = [this] { fillProjectChoices(); };
    cbProject = projects;
    cbProject->setObjectName(QStringLiteral("cbProject"));
    cbProject->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbProject->setMinimumContentsLength(12);
    deFrom = newDateEdit(this, "deFrom");
    deTo = newDateEdit(this, "deTo");
    edComment = new QLineEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setClearButtonEnabled(true);
    btnApply = new QPushButton(this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnApply->setDefault(true);

    auto* filters = new QGridLayout;
    filters->addWidget(lblMaterial_, 0, 0);
    filters->addWidget(cbMaterial, 0, 1);
    filters->addWidget(lblProject_, 0, 2);
    filters->addWidget(cbProject, 0, 3);
    filters->addWidget(lblFrom_, 0, 4);
    filters->addWidget(deFrom, 0, 5);
    filters->addWidget(lblTo_, 0, 6);
    filters->addWidget(deTo, 0, 7);
    filters->addWidget(lblComment_, 1, 0);
    filters->addWidget(edComment, 1, 1, 1, 6);
    filters->addWidget(btnApply, 1, 7);
    // The empty column 8 takes the spare width, so the filter controls keep their sizes at the
    // left.
    filters->setColumnStretch(8, 1);

    reader_ = new LabReader(this);
    connect(reader_, &LabReader::pendingChanged, this, &LabArchiveWindow::showReading);
    model_ = new LabResultsModel(archive_, this);
    gridResults = new QTableView(this);
    gridResults->setObjectName(QStringLiteral("gridLabResults"));
    gridResults->setModel(model_);
    gridResults->verticalHeader()->hide();
    gridResults->verticalHeader()->setDefaultSectionSize(18);
    gridResults->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gridResults->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    gridResults->horizontalHeader()->setStretchLastSection(true);
    gridResults->setWordWrap(false);
    gridResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridResults->setSelectionMode(QAbstractItemView::ContiguousSelection);
    gridResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridResults->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    statsPage = new StatisticsPage(prompter_, status_, this);
    statsPage->setObjectName(QStringLiteral("LabStatistics"));
    statsPage->setPlotPointLimit(20000);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControlLab"));
    pages->addTab(gridResults, QString());
    pages->addTab(statsPage, QString());

    lblCount = label("LabelCount");
    lblReading = label("LabelReading");
    lblReading->hide();
    readingBar = new QProgressBar(this);
    readingBar->setObjectName(QStringLiteral("ReadingBar"));
    readingBar->setRange(0, 0); // no end known: it shows that the window is busy
    readingBar->setTextVisible(false);
    readingBar->setMaximumWidth(120);
    readingBar->hide();
    btnReload = new QPushButton(this);
    btnReload->setObjectName(QStringLiteral("btnReload"));
    btnExport = new QPushButton(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnReport = new QPushButton(this);
    btnReport->setObjectName(QStringLiteral("btnReport"));
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount, 1);
    buttons->addWidget(lblReading);
    buttons->addWidget(readingBar);
    buttons->addWidget(btnReload);
    buttons->addWidget(btnExport);
    buttons->addWidget(btnReport);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);

    // Dates typed digit by digit are listed once the typing pauses.
    filterTimer_ = new QTimer(this);
    filterTimer_->setSingleShot(true);
    filterTimer_->setInterval(400);
    connect(filterTimer_, &QTimer::timeout, this, &LabArchiveWindow::applyFilter);
    // Choices that arrive while the lists are refilled are not applied: filling_ is set for that
    // span.
    const auto chosen = [this] {
        if (!filling_)
            applyFilter();
    };
    connect(cbMaterial, &QComboBox::activated, this, chosen);
    connect(cbProject, &QComboBox::activated, this, chosen);
    // Each date change restarts the 400 ms timer, so typing a whole date runs one filter after the
    // last digit.
    connect(deFrom, &QDateEdit::dateChanged, this, [this] { filterTimer_->start(); });
    connect(deTo, &QDateEdit::dateChanged, this, [this] { filterTimer_->start(); });
    connect(edComment, &QLineEdit::returnPressed, this, &LabArchiveWindow::applyFilter);
    connect(btnApply, &QPushButton::clicked, this, &LabArchiveWindow::applyFilter);
    connect(btnReload, &QPushButton::clicked, this, &LabArchiveWindow::reload);
    connect(btnExport, &QPushButton::clicked, this, &LabArchiveWindow::exportCsv);
    connect(btnReport, &QPushButton::clicked, this, &LabArchiveWindow::makeReport);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // A stale filter's statistics are read only when their tab is shown, not on every filter
    // change.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (pages->currentWidget() == statsPage && statsStale_)
            refreshStatistics();
    });
    // A page that cannot be read is told after the view's layout that asked for it.
    connect(model_, &LabResultsModel::queryFailed, this, [this](const lab::LabResult& result) {
        QTimer::singleShot(0, this, [this, result] { showError(Msg(MsgLabQueryFailed), result); });
    });

    retranslate();
    // Room for the statistics table and both plots with their labels, within the screen.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    // Example: on a 1280 x 800 area the width is min(1180, 1152) = 1152 and the height min(720,
    // 720) = 720.
    resize(std::min(1180, screenArea.width() * 9 / 10), std::min(720, screenArea.height() * 9 / 10));
}

LabArchiveWindow::~LabArchiveWindow() {
    // First: a read that ends now is never handed to a window half taken down.
    delete reader_;
    reader_ = nullptr;
    gridResults->setModel(nullptr);
    if (frmLabArchive == this)
        frmLabArchive = nullptr;
}

QStringList LabArchiveWindow::columnTitles() const {
    // The grid's titles in the chosen force and strength units, plus the comment title. The model
    // and the CSV file take all of them; the report takes only the first 12.
    return GridTitles([](const QString& key) { return GetLangMessage(key); }, ForceInKilonewtons,
                      StrengthInMegapascals)
           << labLang("Comment");
}

void LabArchiveWindow::retranslate() {
    setWindowTitle(Msg(MsgLabWindowCaption));
    lblMaterial_->setText(Msg(MsgLabMaterial));
    lblProject_->setText(Msg(MsgLabProject));
    lblFrom_->setText(Msg(MsgLabFrom));
    lblTo_->setText(Msg(MsgLabTo));
    lblComment_->setText(Msg(MsgLabCommentText));
    deFrom->setSpecialValueText(Msg(MsgLabAnyDate));
    deTo->setSpecialValueText(Msg(MsgLabAnyDate));
    btnApply->setText(Msg(MsgLabApply));
    btnReload->setText(Msg(MsgLabReload));
    btnExport->setText(Msg(MsgLabExport));
    btnReport->setText(Msg(MsgLabReport));
    btnClose->setText(Msg(MsgLabClose));
    lblReading->setText(Msg(MsgLabReading));
    pages->setTabText(0, Msg(MsgLabResultsTab));
    pages->setTabText(1, labLang("TabStat"));
    // Item 0 of each choice list is "(all)". It is renamed in place, so the current choice stays
    // chosen.
    if (cbMaterial->count() > 0)
        cbMaterial->setItemText(0, Msg(MsgLabAll));
    if (cbProject->count() > 0)
        cbProject->setItemText(0, Msg(MsgLabAll));
    // The model takes the titles again because they follow the language.
    model_->setTitles(columnTitles());
    statsPage->retranslate();
}

void LabArchiveWindow::showError(const QString& what, const lab::LabResult& result) {
    showBox(prompter_, what + QLatin1Char('\n') + EscapeControlCharacters(result.text(), u"\n"),
            PromptIcon::Warning);
}

bool LabArchiveWindow::openArchive(const QString& url) {
    // Closed first: if the new open fails, archive_ stays closed, and reload, applyFilter,
    // fillProjectChoices, exportCsv and makeReport all return at once.
    archive_.close();
    // Reads of the archive before are dropped; the following ones open this one.
    reader_->setUrl(url);
    if (const lab::LabResult opened = archive_.open(url); !opened) {
        // Nothing of the archive shown before stays on the window.
        model_->clear();
        statsPage->setSamples({});
        // With nothing stale, showing the statistics tab starts no read of a closed archive.
        statsStale_ = false;
        lblCount->clear();
        showError(Msg(MsgLabCannotOpen), opened);
        return false;
    }
    reload();
    return true;
}

namespace {

// The choices "(all)" and `names` (values as they are, shown with their control characters
// visible); the choice made before stays chosen when it is still there. An empty name is no
// choice: the archive's filter takes an empty text as no filter at all.
void fillChoiceList(QComboBox* box, const QStringList& names) {
    // Item 0 carries an invalid QVariant, so only a real choice is kept.
    const QVariant kept = box->currentIndex() > 0 ? box->currentData() : QVariant();
    box->clear();
    box->addItem(Msg(MsgLabAll), QVariant());
    for (const QString& name : names)
        if (!name.isEmpty())
            box->addItem(VisibleCellText(name), name);
    // Example: with "M300" chosen before and missing now, findData gives -1 and max turns it into
    // 0, "(all)". With nothing chosen before, the index is 0 as well.
    const int at = kept.isValid() ? box->findData(kept) : 0;
    box->setCurrentIndex(std::max(at, 0));
}

} // namespace

void LabArchiveWindow::fillChoices() {
    // filling_ is set for the whole refill and restored on return, so the list handlers never
    // filter halfway through.
    const QScopedValueRollback<bool> filling(filling_, true);
    QStringList materials;
    if (const lab::LabResult listed = archive_.materials(materials); !listed)
        showError(Msg(MsgLabQueryFailed), listed);
    fillChoiceList(cbMaterial, materials);
    // The project chosen stays the only choice until the list is opened.
    const QVariant project = cbProject->currentIndex() > 0 ? cbProject->currentData() : QVariant();
    fillChoiceList(cbProject, project.isValid() ? QStringList{project.toString()} : QStringList());
    // The next opening of the project list reads all names again.
    projectsListed_ = false;
}

void LabArchiveWindow::fillProjectChoices() {
    // Names are read once per fillChoices. A failed read leaves projectsListed_ false, so the next
    // opening tries again.
    if (projectsListed_ || !archive_.isOpen())
        return;
    const QScopedValueRollback<bool> filling(filling_, true);
    QStringList names;
    if (const lab::LabResult listed = archive_.projectNames(names); !listed) {
        showError(Msg(MsgLabQueryFailed), listed);
        return;
    }
    fillChoiceList(cbProject, names);
    projectsListed_ = true;
}

void LabArchiveWindow::reload() {
    if (!archive_.isOpen())
        return;
    // Choices first: currentFilter reads them, and a choice the archive no longer holds has fallen
    // back to "(all)" by then.
    fillChoices();
    applyFilter();
}

lab::LabFilter LabArchiveWindow::currentFilter() const {
    lab::LabFilter filter;
    if (cbMaterial->currentIndex() > 0)
        filter.material = cbMaterial->currentData().toString();
    if (cbProject->currentIndex() > 0)
        filter.project = cbProject->currentData().toString();
    filter.from = dateOf(deFrom);
    filter.to = dateOf(deTo);
    filter.commentText = edComment->text();
    return filter;
}

void LabArchiveWindow::applyFilter() {
    // Stopped so that a pending date change does not run the same filter again 400 ms later.
    filterTimer_->stop();
    if (!archive_.isOpen())
        return;
    // setFilter returns the result of counting. The total fills the label's first argument and the
    // archive's display address the second.
    const lab::LabResult counted = model_->setFilter(currentFilter(), GridFormat::current());
    QString count = Msg(MsgLabCount).arg(model_->totalCount()).arg(archive_.displayUrl());
    if (archive_.readOnly())
        count += Msg(MsgLabConnectedReadOnly);
    // A count that failed is not shown as none.
    lblCount->setText(counted ? count : Msg(MsgLabQueryFailed));
    if (!counted)
        showError(Msg(MsgLabQueryFailed), counted);
    // The first page now, so that the columns fit what the list shows first.
    if (model_->canFetchMore({}))
        model_->fetchMore({});
    gridResults->resizeColumnsToContents();
    // The statistics of the filter before are of no use now, read or not.
    reader_->drop(statsRead_);
    // Marked stale so the next showing of the statistics tab reads them when it is not shown now.
    statsStale_ = true;
    if (pages->currentWidget() == statsPage)
        refreshStatistics();
    showReading();
}

void LabArchiveWindow::showReading() {
    // reader_ is null once the destructor has run its first step, so nothing is asked of it then.
    if (!reader_)
        return;
    const bool reading = reader_->busy();
    lblReading->setVisible(reading);
    readingBar->setVisible(reading);
    // The statistics page stays disabled while its samples are being read.
    statsPage->setEnabled(!statsRead_.pending());
    // One file at a time: the CSV file and the report wait for each other.
    const bool writing = exportRead_.pending() || reportRead_.pending();
    btnExport->setEnabled(!writing);
    btnReport->setEnabled(!writing);
}

void LabArchiveWindow::refreshStatistics() {
    // Cleared first, so a tab change during this read does not start another one.
    statsStale_ = false;
    reader_->drop(statsRead_);
    // Nothing of an earlier filter stays on the page while this one's results are read.
    statsPage->setSamples({});
    if (statsPage->isVisible())
        statsPage->refresh();
    // Shared by the read function, which fills it, and the done function, which hands it to the
    // page. The read captures a copy of the filter, not the window.
    const auto samples = std::make_shared<QList<StrengthSample>>();
    statsRead_ = reader_->read(
        [filter = model_->filter(), samples](lab::LabArchive& archive, const std::function<bool()>& stopped) {
            // A read dropped for a later filter stops at its next result.
            return archive.forEachSample(filter, [&](const QString& material, float strengthMpa) {
                samples->append(StrengthSample{material, strengthMpa});
                // Returning false ends forEachSample once this read has been dropped.
                return !stopped();
            });
        },
        [this, samples](const lab::LabResult& read) {
            if (!read) {
                showError(Msg(MsgLabQueryFailed), read);
                // After a failure the page gets no samples rather than a partial set.
                samples->clear();
            }
            // A point's tip names the result when its row has been fetched into the list.
            statsPage->setSamples(std::move(*samples), [this](int position) {
                // Positions count from 1 and the model's rows from 0. A row not yet fetched gives
                // an empty tip.
                const lab::LabRow* row = model_->fetchedRow(position - 1);
                return row ? row->texts.value(0) + QStringLiteral(", ") + row->texts.value(1) : QString();
            });
            if (statsPage->isVisible())
                statsPage->refresh();
        });
    showReading();
}

void LabArchiveWindow::exportCsv() {
    // One file at a time: a click while the CSV file or the report is being read does nothing.
    if (!archive_.isOpen() || exportRead_.pending() || reportRead_.pending())
        return;
    FileDialogRequest request;
    // The button's "..." is removed for the dialog's title.
    request.title = Msg(MsgLabExport).remove(QStringLiteral("..."));
    request.directory = LastProjectDir;
    request.fileName = QStringLiteral("LabArchive.csv");
    request.filters = {Msg(MsgLabCsvFilter)};
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = prompter_.saveFileName(request);
    if (path.isEmpty())
        return;
    // The read fills this result and returns only its query part as the read's result, so the done
    // function checks the file's outcome separately.
    const auto written = std::make_shared<LabCsvResult>();
    exportRead_ = reader_->read(
        [filter = model_->filter(), format = model_->format(), titles = columnTitles(), path,
         written](lab::LabArchive& archive, const std::function<bool()>& stopped) {
            *written = WriteLabCsv(archive, filter, format, titles, path, stopped);
            return written->query;
        },
        [this, written, path](const lab::LabResult& read) {
            if (!read) {
                showError(Msg(MsgLabQueryFailed), read);
                return;
            }
            if (!written->file.ok) {
                showBox(prompter_,
                        labLang("ErrSaveFile1") + QDir::toNativeSeparators(path) + QStringLiteral(": ") +
                            written->file.reason,
                        PromptIcon::Warning);
                return;
            }
            // The status line tells the number of results written and the file's path.
            status_.SetStatusBarGeneral(
                Msg(MsgLabExported).arg(written->written).arg(QDir::toNativeSeparators(path)));
        });
    showReading();
}

void LabArchiveWindow::makeReport() {
    if (!archive_.isOpen() || exportRead_.pending() || reportRead_.pending())
        return;
    // An empty list stops here, before any read is started.
    if (model_->totalCount() == 0) {
        showBox(prompter_, Msg(MsgLabNoResults), PromptIcon::None);
        return;
    }
    // Read at the click: a later change of the setting does not affect this report.
    const bool withStatistics = SettingsIni && readCheckItem(*SettingsIni, CheckItem::ReportAddStat);
    const auto rows = std::make_shared<LabReportRows>();
    // Gets a value only when statistics were asked for and the rows were read in full; that alone
    // decides whether a summary block is added.
    const auto samples = std::make_shared<std::optional<QList<StrengthSample>>>();
    const lab::LabFilter filter = model_->filter();
    reportRead_ = reader_->read(
        [filter, withStatistics, rows, samples](lab::LabArchive& archive,
                                                const std::function<bool()>& stopped) {
            const lab::LabResult read = ReadLabReportRows(archive, filter, *rows, stopped);
            // The statistics come from the records read: every stored record is intact, and its
            // strength is the one the archive holds.
            if (read && withStatistics && !stopped())
                *samples = SamplesOfRecords(rows->records);
            return read;
        },
        [this, filter, format = model_->format(), rows, samples](const lab::LabResult& read) {
            if (!read) {
                showError(Msg(MsgLabQueryFailed), read);
                return;
            }
            const qint64 total = rows->records.size();
            // Counted again: the rows read can number zero even when the model's count was not.
            if (total == 0) {
                showBox(prompter_, Msg(MsgLabNoResults), PromptIcon::None);
                return;
            }
            ReportInput input = LabReportInput(rows, format);
            // Only the 12 result columns are titled here; the comment's title comes through
            // commentTitle.
            input.titles = columnTitles().mid(0, 12);
            input.reportTitle = labLang("ReportTitle");
            input.commentTitle = labLang("Comment");
            const QString filterText =
                LabFilterText(filter, Msg(MsgLabMaterial), Msg(MsgLabProject), Msg(MsgLabCommentText));
            input.projectComment = Msg(MsgLabReportTitle) + QStringLiteral(": ") + archive_.displayUrl() +
                                   (filterText.isEmpty() ? QString() : QStringLiteral("\r\n") + filterText);
            input.addProjectComment = true;
            input.addComments = SettingsIni && readCheckItem(*SettingsIni, CheckItem::ReportAddComments);
            input.autoWidth = true;
            // The report starts from the widths the grid's first 12 columns have now.
            for (int c = 0; c < 12; ++c)
                input.gridColumnWidths.append(gridResults->columnWidth(c));
            input.languageIndex = LanguageIndex;
            input.printed = QDateTime::currentDateTime();
            if (samples->has_value()) {
                const StatisticsReportInput in = MakeStatisticsReportInput(
                    **samples, 1, false, StrengthInMegapascals ? StrengthUnit::Mpa : StrengthUnit::KgfPerCm2,
                    [](const QString& key) { return GetLangMessage(key); }, QLocale::system().decimalPoint());
                // The summary is as wide as an A4 landscape page less 25 mm.
                input.summary = StatisticsReportBlocks(in, A4LandscapeUnits().width() - MmToUnits(25));
            }
            ReportPreview preview(LayoutReport(BuildResultsReport(input)), prompter_, this);
            preview.setDocumentName(QStringLiteral("LabArchive"), LastProjectDir);
            ShowReportPreview(preview);
            status_.SetStatusBarGeneral(Msg(MsgLabReportDone).arg(total));
        });
    showReading();
}
