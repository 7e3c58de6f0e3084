// A helper for the picture and the speed of the lab archive window: publishes made-up projects
// into an SQLite archive in a temporary folder, opens the window from the main window (English
// texts, offscreen unless a display is given), saves it as a PNG picture (and its statistics page
// as a second one), and prints how long opening the window and filtering take.
//
//   talvo_lab_shot OUT.png [--results N] [--projects P] [--stats STATS.png] [--db URL | --postgres]
//   [--report] [--ru]
//
// With --db the archive at URL is used, and the made-up projects are published only when it is
// empty (so that a large archive is made once). --report times the report of the first project's
// results (laid out, not shown). --postgres puts the archive on a PostgreSQL server of its own in
// a temporary folder.
#include "app/FormMain.h"
#include "app/LabArchiveWindow.h"
#include "app/LabResultsModel.h"
#include "app/ProgramEntry.h"
#include "app/ReportPreview.h"
#include "app/StatisticsPage.h"

#include "lab/LabArchive.h"
#include "lab/ThrowawayPostgres.h"
#include "model/ResultRecord.h"
#include "project/CommentStore.h"
#include "project/ResultArchive.h"
#include "settings/SettingsIni.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

class ShotPrompter : public Prompter {
public:
    PromptButton messageBox(const MessageBoxRequest& request) override {
        std::fprintf(stderr, "box: %s\n", qPrintable(request.text));
        return PromptButton::Ok;
    }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return 1; }
    void showReadSummary(int, int, int) override {}
};

// Project p of `count` results: three mixes, dates spread over a year, strength scattered, a
// comment on every ninth result.
bool writeMadeUpProject(const QString& path, int p, int count) {
    const char* const names[] = {"B25 heavy", "B30 heavy", "B20 light"};
    const char* const notes[] = {"Column C3, north face", "Slab edge, re-tested after grinding",
                                 "Wall W2, 1.2 m above floor", "Core taken beside this point"};
    CommentFile comments;
    comments.setProjectComment(QStringLiteral("Made-up site %1").arg(p + 1));
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        ResultRecord r{};
        r.number = uint16_t(1 + i % 65000);
        r.second = uint8_t(i % 60), r.minute = uint8_t((i / 60) % 60), r.hour = uint8_t(8 + p % 10);
        r.day = uint8_t(1 + (i + p * 7) % 28), r.month = uint8_t(1 + (i / 28 + p) % 12), r.year = 25;
        WriteShortText(r.materialName, QString::fromLatin1(names[(i + p) % 3]), kRecordNameCapacity);
        r.conditions = RecordBits::Anchor24x48 | (2 << RecordBits::MaterialGroupShift);
        r.a1 = 1.0f;
        r.force = 20.0f + float((i + p) % 3) * 5.0f + float((i * 7919 + p * 104729) % 1000) / 100.0f;
        r.slip = 1.0f + float(i % 7) * 0.1f;
        RecordUpdateCrc(r);
        records.append(reinterpret_cast<const char*>(&r), sizeof r);
        if (i % 9 == 4)
            comments.setResultComment(ResultKey(r), QString::fromLatin1(notes[(i / 9 + p) % 4]));
    }
    const QByteArray comment = comments.toBytes();
    QByteArray bytes("1.00", 4);
    const uint32_t fields[2] = {uint32_t(comment.size()), uint32_t(count)};
    bytes.append(reinterpret_cast<const char*>(fields), 8);
    bytes.append(4, '\0');
    bytes += comment + records;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the window until its reads of the whole filter are handed over; the longest time its event
// loop did not answer meanwhile (a timer of 5 ms is late by that much), in milliseconds.
qint64 untilRead(LabArchiveWindow& window) {
    qint64 longest = 0;
    QElapsedTimer beat;
    beat.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
    ticker.start();
    QEventLoop loop;
    QObject::connect(window.reader(), &LabReader::pendingChanged, &loop, [&] {
        if (!window.reading())
            loop.quit();
    });
    if (window.reading())
        loop.exec();
    return std::max(longest, beat.elapsed());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvoApplication app(argc, argv);
    ApplyVisualStyle(app);
    QStringList args = QCoreApplication::arguments().mid(1);
    int results = 300, projects = 3;
    QString out, statsOut, url;
    bool report = false, russian = false, postgres = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--results") && i + 1 < args.size())
            results = args[++i].toInt();
        else if (args[i] == QLatin1String("--projects") && i + 1 < args.size())
            projects = args[++i].toInt();
        else if (args[i] == QLatin1String("--stats") && i + 1 < args.size())
            statsOut = args[++i];
        else if (args[i] == QLatin1String("--postgres"))
            postgres = true;
        else if (args[i] == QLatin1String("--ru"))
            russian = true;
        else if (args[i] == QLatin1String("--report"))
            report = true;
        else if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            url = args[++i];
        else
            out = args[i];
    }
    if (out.isEmpty() || results < 1 || projects < 1) {
        std::fprintf(stderr,
                     "usage: talvo_lab_shot OUT.png [--results N] [--projects P] [--stats STATS.png]\n");
        return 1;
    }

    QTemporaryDir programDir;
    ThrowawayPostgres server;
    if (postgres) {
        QString error = server.start();
        if (error.isEmpty())
            error = server.createDatabase(QStringLiteral("labshot"));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
            return 2;
        }
        url = server.url(QStringLiteral("labshot"));
    }
    if (url.isEmpty())
        url = QStringLiteral("sqlite:") + programDir.filePath(QStringLiteral("lab.sqlite"));
    qunsetenv(lab::kLabDbEnvironment);
    {
        lab::LabArchive archive;
        if (const lab::LabResult opened = archive.open(url); !opened) {
            std::fprintf(stderr, "%s\n", qPrintable(opened.text()));
            return 2;
        }
        const char* const sites[] = {"Bridge pier 4", "Parking deck B", "Tower core", "School annex"};
        QElapsedTimer t;
        t.start();
        qint64 stored = 0;
        archive.count({}, stored);
        for (int p = 0; p < projects && stored == 0; ++p) {
            const QString path =
                programDir.filePath(QString::fromLatin1(sites[p % 4]) +
                                    (p >= 4 ? QString::number(p) : QString()) + QStringLiteral(".talvoprj"));
            const int count = results / projects + (p < results % projects ? 1 : 0);
            lab::LabAddCounts counts;
            if (!writeMadeUpProject(path, p, count))
                return 2;
            if (const lab::LabResult added = archive.addProject(path, counts); !added) {
                std::fprintf(stderr, "%s\n", qPrintable(added.text()));
                return 2;
            }
        }
        if (stored == 0)
            std::printf("%d results in %d projects published in %.0f ms\n", results, projects,
                        double(t.nsecsElapsed()) / 1e6);
    }

    ShotPrompter prompter;
    IniSettings ini(programDir.filePath(QStringLiteral("TalvoSB7.ini")));
    ini.WriteString(QStringLiteral("Config"), QStringLiteral("LangId"),
                    russian ? QStringLiteral("Rus") : QStringLiteral("Eng"));
    ini.WriteString(QString::fromLatin1(lab::kLabSettingsSection), QString::fromLatin1(lab::kLabSettingsKey),
                    url);
    TForm1 form(prompter);
    form.setProgramDir(programDir.path());
    form.FormCreate();
    form.show();

    if (const QString main = qEnvironmentVariable("TALVO_LAB_SHOT_MAIN"); !main.isEmpty()) {
        // The main window with its File menu open: the lab archive's items and tool button.
        QMenu* file = form.MainMenu1->actions().at(0)->menu();
        file->popup(form.MainMenu1->mapToGlobal(QPoint(4, form.MainMenu1->height())));
        settle(300);
        QPixmap shot = form.grab();
        QPainter painter(&shot);
        painter.drawPixmap(file->mapTo(&form, QPoint(0, 0)) - QPoint(0, 0), file->grab());
        painter.end();
        shot.save(main);
        file->hide();
    }
    {
        // What opening the window asks of the archive: the count and the first page.
        lab::LabArchive archive;
        archive.open(url);
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        archive.count({}, n);
        const double countMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        QList<lab::LabRow> page;
        archive.rows({}, 0, 256, GridFormat::current(), page);
        const double pageMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        page.clear();
        archive.rows({}, n / 2, 256, GridFormat::current(), page);
        std::printf("count of %lld results: %.0f ms; first page: %.0f ms; a page in the middle: %.0f ms\n", n,
                    countMs, pageMs, double(t.nsecsElapsed()) / 1e6);
        t.restart();
        QStringList materials;
        archive.materials(materials);
        const double materialsMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        QList<lab::LabProjectInfo> projectList;
        archive.projects(projectList);
        std::printf("material names: %.0f ms; projects: %.0f ms\n", materialsMs,
                    double(t.nsecsElapsed()) / 1e6);
    }
    QElapsedTimer t;
    t.start();
    form.ActionLabArchiveExecute();
    if (!frmLabArchive)
        return 3;
    LabArchiveWindow& window = *frmLabArchive;
    window.resize(1180, 640);
    QCoreApplication::processEvents();
    std::printf("window open with %lld results listed (%d rows fetched): %.0f ms\n",
                window.model()->totalCount(), window.model()->rowCount(), double(t.nsecsElapsed()) / 1e6);

    t.restart();
    window.cbMaterial->setCurrentIndex(window.cbMaterial->findData(QStringLiteral("B25 heavy")));
    window.applyFilter();
    QCoreApplication::processEvents();
    std::printf("filtered by one material (%lld results): %.0f ms\n", window.model()->totalCount(),
                double(t.nsecsElapsed()) / 1e6);
    window.cbMaterial->setCurrentIndex(0);
    window.applyFilter();
    settle(300);
    window.grab().save(out);

    if (!statsOut.isEmpty()) {
        t.restart();
        QList<StrengthSample> samples;
        window.archive().samples({}, samples);
        std::printf("strength samples of %lld results read: %.0f ms\n", qint64(samples.size()),
                    double(t.nsecsElapsed()) / 1e6);
        t.restart();
        window.pages->setCurrentWidget(window.statsPage);
        const qint64 longestPause = untilRead(window);
        std::printf("statistics page of %lld results shown: %.0f ms (the window's longest pause meanwhile: "
                    "%lld ms)\n",
                    window.model()->totalCount(), double(t.nsecsElapsed()) / 1e6, longestPause);
        settle(400);
        window.grab().save(statsOut);
    }
    if (report) {
        window.pages->setCurrentIndex(0);
        window.fillProjectChoices();
        window.cbProject->setCurrentIndex(1);
        window.applyFilter();
        int pages = 0;
        ShowReportPreview = [&pages](ReportPreview& preview) { pages = preview.report().pageCount(); };
        t.restart();
        window.makeReport();
        untilRead(window);
        std::printf("report of %lld results (%d pages) made: %.0f ms\n", window.model()->totalCount(), pages,
                    double(t.nsecsElapsed()) / 1e6);
    }
    return 0;
}
