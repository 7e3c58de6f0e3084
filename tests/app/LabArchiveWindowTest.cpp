// The lab archive in the running main window: publishing the open project, the archive window's
// list, filter, statistics and CSV file against what the library itself returns, and the address
// dialog. The archive is an SQLite file in the test's temporary folder.
#include "app/LabArchiveWindow.h"
#include "ProjectWindowFixture.h"
#include "app/LabArchiveAccess.h"
#include "app/LabResultsModel.h"
#include "app/LabSettingsDialog.h"
#include "app/ReportPreview.h"
#include "app/StatisticsPage.h"
#include "lab/LabArchive.h"
#include "lab/ThrowawayPostgres.h"
#include "report/ReportDocument.h"
#include "support/RecordingStatusSink.h"
#include "table/GridRows.h"
#include "table/GridText.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTableView>

namespace {

using Asked = ScriptedPrompter::Asked;

// A record of `material` with the given number.
ResultRecord materialRecord(int number, const QString& material) {
    ResultRecord r = makeRecord(number);
    WriteShortText(r.materialName, material, kRecordNameCapacity);
    r.force = 8.0f + float(number) * 0.75f;
    RecordUpdateCrc(r);
    return r;
}

// Until the window's reads of the whole filter are handed over (false after 10 s).
bool waitForReads(const LabArchiveWindow& window) {
    QElapsedTimer t;
    t.start();
    while (window.reading() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !window.reading();
}

// Holds each read of the archive's reading thread until the test lets it go.
class HeldReads {
public:
    HeldReads() {
        LabReader::setBeforeWork([s = gates_] {
            s->entered.release();
            s->go.acquire();
        });
    }
    ~HeldReads() {
        LabReader::setBeforeWork({});
        gates_->go.release(1000);
    }
    // The reading thread has come to a read (false after 10 s).
    bool entered() { return gates_->entered.tryAcquire(1, 10000); }
    void letGo(int reads = 1) { gates_->go.release(reads); }

private:
    struct Gates {
        QSemaphore entered, go;
    };
    std::shared_ptr<Gates> gates_ = std::make_shared<Gates>();
};

// The statistics the page shows against those of the library's samples of `filter`.
void expectStatisticsOf(const lab::LabFilter& filter, const QString& url, const StatisticsPage& page) {
    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(url));
    QList<StrengthSample> samples;
    ASSERT_TRUE(archive.samples(filter, samples));
    const QList<StrengthGroupStats> expected =
        ComputeStrengthStats(samples, StrengthInMegapascals ? StrengthUnit::Mpa : StrengthUnit::KgfPerCm2);
    const QList<StrengthGroupStats>& shown = page.stats();
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].material, expected[i].material) << i;
        EXPECT_EQ(shown[i].n, expected[i].n) << i;
        EXPECT_EQ(shown[i].undefined, expected[i].undefined) << i;
        EXPECT_EQ(shown[i].mean, expected[i].mean) << i;
        EXPECT_EQ(shown[i].sd, expected[i].sd) << i;
        EXPECT_EQ(shown[i].b95, expected[i].b95) << i;
        EXPECT_EQ(shown[i].className, expected[i].className) << i;
    }
}

class LabWindowTest : public ProjectWindowTest {
protected:
    void SetUp() override {
        ProjectWindowTest::SetUp();
        oldDb = qgetenv(lab::kLabDbEnvironment);
        qunsetenv(lab::kLabDbEnvironment);
        url = QStringLiteral("sqlite:") + temp.filePath(QStringLiteral("lab.sqlite"));
        IniSettings ini(dir.file(QStringLiteral("TalvoSB7.ini")));
        ASSERT_TRUE(ini.WriteString(QString::fromLatin1(lab::kLabSettingsSection),
                                    QString::fromLatin1(lab::kLabSettingsKey), url));
    }
    void TearDown() override {
        if (frmLabArchive)
            delete frmLabArchive;
        ProjectWindowTest::TearDown();
        if (oldDb.isNull())
            qunsetenv(lab::kLabDbEnvironment);
        else
            qputenv(lab::kLabDbEnvironment, oldDb);
    }
    // A project file of five "B25" and three "M300" results, opened in the window.
    QString openSite() {
        QList<ResultRecord> records;
        for (int n = 1; n <= 8; ++n)
            records << materialRecord(n, n <= 5 ? QStringLiteral("B25") : QStringLiteral("M300"));
        const QString path = project(QStringLiteral("site.talvoprj"));
        writeFileBytes(path, projectFileBytes({}, records));
        form->project().itmProjectClick(path);
        EXPECT_EQ(form->openProject().ProjectFilePath, path);
        return path;
    }
    QString publish() {
        const qsizetype before = prompter.asked().size();
        prompter.answer(PromptButton::Ok);
        form->ActionLabPublish->trigger();
        EXPECT_EQ(prompter.asked().size(), before + 1);
        return prompter.asked().constLast().text;
    }

    // The site published, then the archive window opened from the menu.
    void openWindowOnPublishedSite() {
        start();
        openSite();
        publish();
        form->ActionLabArchive->trigger();
        ASSERT_NE(frmLabArchive, nullptr);
    }

    QByteArray oldDb;
    QString url;
};

TEST_F(LabWindowTest, PublishedProjectIsListedFilteredAndCountedAsTheLibraryDoes) {
    start();
    openSite();
    EXPECT_EQ(publish(), "Project \"site\" published to the lab archive: added 8, matched 0");
    EXPECT_EQ(publish(), "Project \"site\" published to the lab archive: added 0, matched 8");

    form->ActionLabArchive->trigger();
    ASSERT_NE(frmLabArchive, nullptr);
    LabArchiveWindow& window = *frmLabArchive;
    EXPECT_EQ(window.model()->totalCount(), 8);

    const int m300 = window.cbMaterial->findData(QStringLiteral("M300"));
    ASSERT_GT(m300, 0);
    window.cbMaterial->setCurrentIndex(m300);
    window.applyFilter();

    lab::LabArchive archive;
    ASSERT_TRUE(archive.open(url)) << archive.open(url).text().toStdString();
    lab::LabFilter filter;
    filter.material = QStringLiteral("M300");
    qint64 expected = 0;
    ASSERT_TRUE(archive.count(filter, expected));
    QList<lab::LabRow> first;
    ASSERT_TRUE(archive.rows(filter, 0, 1, window.model()->format(), first));
    ASSERT_EQ(expected, 3);
    ASSERT_EQ(first.size(), 1);

    QCoreApplication::processEvents(); // the view fetches what it shows
    EXPECT_EQ(window.model()->totalCount(), expected);
    ASSERT_EQ(window.model()->rowCount(), 3);
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(window.model()->index(0, c).data(Qt::EditRole).toString(), first[0].texts[c]) << c;

    // The projects are listed when their list is opened; the material chosen stays.
    EXPECT_EQ(window.cbProject->count(), 1);
    window.cbProject->showPopup();
    window.cbProject->hidePopup();
    ASSERT_EQ(window.cbProject->count(), 2);
    window.cbProject->setCurrentIndex(1);
    window.applyFilter();
    EXPECT_EQ(window.currentFilter().project, "site");
    EXPECT_EQ(window.currentFilter().material, "M300");
    EXPECT_EQ(window.model()->totalCount(), 3);

    // The statistics page of the filter: three results of one material, as the library computes them.
    window.pages->setCurrentWidget(window.statsPage);
    ASSERT_TRUE(waitForReads(window));
    ASSERT_FALSE(window.statsPage->stats().isEmpty());
    EXPECT_EQ(window.statsPage->stats().first().n + window.statsPage->stats().first().undefined, 3);
    expectStatisticsOf(window.currentFilter(), url, *window.statsPage);

    // The CSV file of the filter: the titles, then the rows as listed.
    const QString csv = temp.filePath(QStringLiteral("m300.csv"));
    prompter.answerFile(csv);
    window.exportCsv();
    ASSERT_TRUE(waitForReads(window));
    const QStringList lines = QString::fromUtf8(readFileBytes(csv)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 3 + 1); // and the empty text after the last line end
    EXPECT_EQ(lines[1] + QStringLiteral("\r\n"), CsvLine(QStringList(first[0].texts) << first[0].comment));

    // The report of the filter: its results and no others.
    const auto oldShow = ShowReportPreview;
    QList<PreparedReport> shown;
    ShowReportPreview = [&](ReportPreview& preview) { shown.append(preview.report()); };
    window.makeReport();
    EXPECT_TRUE(waitForReads(window));
    ShowReportPreview = oldShow;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(FindInReport(shown[0], QStringLiteral("M300"), {}).found());
    EXPECT_FALSE(FindInReport(shown[0], QStringLiteral("B25"), {}).found());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, ListFetchesPagesAsItIsShown) {
    ASSERT_NO_FATAL_FAILURE(openWindowOnPublishedSite());
    // A model of its own over the window's connection, without a view that fetches by itself.
    LabResultsModel model(frmLabArchive->archive());
    model.setPageSize(3);
    model.setFilter({}, GridFormat::current());
    EXPECT_EQ(model.rowCount(), 0);
    QList<int> seen;
    while (model.canFetchMore({})) {
        model.fetchMore({});
        seen << model.rowCount();
    }
    EXPECT_EQ(seen, (QList<int>{3, 6, 8}));
    EXPECT_EQ(model.fetchedRow(7)->texts.value(0), QStringLiteral("8"));
}

TEST_F(LabWindowTest, LaterFilterWinsTheStatisticsReadOnTheReadingThread) {
    HeldReads held;
    ASSERT_NO_FATAL_FAILURE(openWindowOnPublishedSite());
    LabArchiveWindow& window = *frmLabArchive;

    // The read of every result is held on its thread: the window shows that it reads and still
    // takes filters.
    window.pages->setCurrentWidget(window.statsPage);
    ASSERT_TRUE(held.entered());
    EXPECT_TRUE(window.reading());
    EXPECT_FALSE(window.readingBar->isHidden());
    EXPECT_FALSE(window.statsPage->isEnabled());
    for (const char* material : {"B25", "M300"}) {
        window.cbMaterial->setCurrentIndex(window.cbMaterial->findData(QString::fromLatin1(material)));
        window.applyFilter();
    }
    // The first read ends and is handed over too late: it is not shown. The B25 read, dropped
    // before it began, never runs: the next read held is M300's.
    held.letGo();
    ASSERT_TRUE(held.entered());
    QCoreApplication::processEvents();
    for (const StrengthGroupStats& line : window.statsPage->stats())
        EXPECT_EQ(line.n + line.undefined, 0) << line.material.toStdString();
    EXPECT_TRUE(window.reading());

    held.letGo();
    ASSERT_TRUE(waitForReads(window));
    EXPECT_TRUE(window.readingBar->isHidden());
    EXPECT_TRUE(window.statsPage->isEnabled());
    ASSERT_FALSE(window.statsPage->stats().isEmpty());
    EXPECT_EQ(window.statsPage->stats().constLast().material, "M300");
    expectStatisticsOf(window.currentFilter(), url, *window.statsPage);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, ClosingWhileAReadRunsLeavesNoFileAndDoesNotWaitForIt) {
    HeldReads held;
    ASSERT_NO_FATAL_FAILURE(openWindowOnPublishedSite());
    const QString csv = temp.filePath(QStringLiteral("closed.csv"));
    prompter.answerFile(csv);
    frmLabArchive->exportCsv();
    ASSERT_TRUE(held.entered());
    EXPECT_FALSE(frmLabArchive->btnExport->isEnabled());
    EXPECT_FALSE(frmLabArchive->btnReport->isEnabled());
    const qsizetype asked = prompter.asked().size();

    // The read is still held when the window goes: closing does not wait for it.
    QElapsedTimer t;
    t.start();
    frmLabArchive->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmLabArchive, nullptr);
    EXPECT_LT(t.elapsed(), 5000);

    // Let go, the read stops, its thread ends, and nothing is told or written.
    held.letGo();
    EXPECT_TRUE(LabReader::waitForDetached(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.asked().size(), asked);
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, ReadThatFailsOnItsThreadIsToldWithItsReason) {
    ASSERT_NO_FATAL_FAILURE(openWindowOnPublishedSite());
    // The reading thread opens the archive at its first read: by then the file is no database.
    writeFileBytes(temp.filePath(QStringLiteral("lab.sqlite")), QByteArray(4096, 'x'));
    const QString csv = temp.filePath(QStringLiteral("failed.csv"));
    prompter.answerFile(csv).answer(PromptButton::Ok);
    frmLabArchive->exportCsv();
    ASSERT_TRUE(waitForReads(*frmLabArchive));
    const QString told = prompter.asked().constLast().text;
    EXPECT_TRUE(told.startsWith("The query to the lab archive failed\n")) << told.toStdString();
    EXPECT_TRUE(told.contains("not a database")) << told.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_TRUE(frmLabArchive->btnExport->isEnabled());
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, OnlyASavedProjectIsPublished) {
    start();
    // No project open.
    EXPECT_EQ(publish(), "Open a project to publish it to the lab archive");
    // Unsaved changes, and the user does not want them saved now: nothing is published.
    openSite();
    form->openProject().MarkModified();
    prompter.answer(PromptButton::No);
    form->ActionLabPublish->trigger();
    EXPECT_TRUE(prompter.asked().constLast().text.startsWith("The project has unsaved changes."));
    lab::LabArchive archive;
    qint64 n = -1;
    ASSERT_TRUE(archive.open(url));
    ASSERT_TRUE(archive.count({}, n));
    EXPECT_EQ(n, 0);
    // Yes: saved first, then published.
    prompter.answer(PromptButton::Yes).answer(PromptButton::Ok);
    form->ActionLabPublish->trigger();
    EXPECT_EQ(prompter.asked().constLast().text,
              "Project \"site\" published to the lab archive: added 8, matched 0");
    EXPECT_EQ(form->openProject().ProjectHeader.modified, 0);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, ReadOnlyRoleListsAndExportsButDoesNotPublish) {
    ThrowawayPostgres server;
    if (const QString why = server.start(); !why.isEmpty()) {
        if (ThrowawayPostgres::required())
            FAIL() << "PostgreSQL server for the tests: " << why.toStdString();
        GTEST_SKIP() << "no PostgreSQL server for the tests (" << why.toStdString() << ")";
    }
    const QString db = QStringLiteral("labui");
    ASSERT_EQ(server.createDatabase(db), QString());
    start();
    const QString site = openSite();
    lab::LabAddCounts counts;
    bool readOnly = true;
    ASSERT_TRUE(PublishProjectFile(server.url(db), site, counts, readOnly)); // by the owner
    ASSERT_EQ(server.exec(db, {QStringLiteral("CREATE ROLE reader LOGIN"),
                               QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader")}),
              QString());
    ASSERT_TRUE(StoreLabDbUrl(*SettingsIni, server.url(db, QStringLiteral("reader"))));

    EXPECT_TRUE(publish().startsWith("The lab archive is read-only for you"));
    form->ActionLabArchive->trigger();
    ASSERT_NE(frmLabArchive, nullptr);
    EXPECT_EQ(frmLabArchive->model()->totalCount(), 8);
    EXPECT_TRUE(frmLabArchive->lblCount->text().endsWith("(read-only)"));
    const QString csv = temp.filePath(QStringLiteral("all.csv"));
    prompter.answerFile(csv);
    frmLabArchive->exportCsv();
    ASSERT_TRUE(waitForReads(*frmLabArchive));
    EXPECT_EQ(readFileBytes(csv).count("\r\n"), 1 + 8);
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST_F(LabWindowTest, AddressDialogRefusesPasswordsAndUnknownForms) {
    start();
    const struct {
        const char* typed;
        const char* box; // start of the refusal, or nullptr when the address is stored
    } cases[] = {
        {"postgresql://alice:secret@db.lab/results", "A password is never stored"},
        {"postgresql://alice@db.lab/results?sslmode=require&password=secret", "A password is never stored"},
        {"postgres://:secret@/results?host=/run/postgresql", "A password is never stored"},
        {"mysql://db.lab/results", "The database address is not understood"},
        {"postgresql://alice@db.lab:5433/results?sslmode=require", nullptr},
        {"sqlite:/srv/lab/results.sqlite", nullptr},
    };
    {
        // The test button says what the archive holds.
        LabSettingsDialog dialog(*SettingsIni, prompter, form.get());
        EXPECT_EQ(dialog.edUrl->text(), url);
        prompter.answer(PromptButton::Ok);
        dialog.testConnection();
        EXPECT_EQ(prompter.asked().constLast().text, "Connected to " + url + ": 0 projects, 0 results");
    }
    QString stored = url;
    for (const auto& c : cases) {
        LabSettingsDialog dialog(*SettingsIni, prompter, form.get());
        dialog.edUrl->setText(QString::fromUtf8(c.typed));
        if (c.box)
            prompter.answer(PromptButton::Ok);
        dialog.accept();
        if (c.box) {
            EXPECT_TRUE(prompter.asked().constLast().text.startsWith(QString::fromUtf8(c.box))) << c.typed;
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.typed;
        } else {
            stored = QString::fromUtf8(c.typed);
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        }
        EXPECT_EQ(
            readIni(QString::fromLatin1(lab::kLabSettingsSection), QString::fromLatin1(lab::kLabSettingsKey)),
            stored)
            << c.typed;
        EXPECT_FALSE(readFileBytes(dir.file(QStringLiteral("TalvoSB7.ini"))).contains("secret")) << c.typed;
    }
    EXPECT_TRUE(prompter.allAnswersUsed());
}

TEST(LabStatisticsPlot, ThinnedPlotKeepsEveryInterleavedMaterial) {
    // Three materials in turn: a stride of 3 taken by place in the list would draw one of them only.
    QList<StrengthSample> samples;
    for (int i = 0; i < 3000; ++i)
        samples.append({QString(QChar(u'A' + i % 3)), 20.0f + float(i % 7)});
    ScriptedPrompter prompter;
    RecordingStatusSink status;
    StatisticsPage page(prompter, status);
    page.setPlotPointLimit(1000);
    page.setSamples(samples);
    page.refresh();
    qsizetype drawn = 0;
    for (const char* material : {"A", "B", "C"}) {
        qsizetype points = 0;
        for (QAbstractSeries* series : page.byResultView()->chart()->series())
            if (series->name() == QLatin1String(material))
                points = static_cast<QLineSeries*>(series)->count();
        EXPECT_GT(points, 300) << material;
        drawn += points;
    }
    EXPECT_LE(drawn, 1000 + 3);
    EXPECT_EQ(page.stats().first().n, 3000); // the table counts every result
}

} // namespace
