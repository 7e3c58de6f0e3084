// A helper for the picture and the speed of the Statistics page: opens a project file in the
// main window (English texts, offscreen unless a display is given), shows the Statistics page,
// saves the window as a PNG picture and prints how long a refresh after a selection change takes,
// plots painted included.
//
//   talvo_stats_shot PROJECT OUT.png [--select FIRST-LAST]
//   talvo_stats_shot --results N OUT.png     (a project of N made-up results)
#include "app/FormMain.h"
#include "app/ProgramEntry.h"
#include "app/StatisticsPage.h"

#include "model/ResultRecord.h"
#include "project/ProjectFileFormat.h"
#include "settings/SettingsIni.h"

#include <QChartView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

class ShotPrompter : public Prompter {
public:
    QString project;
    PromptButton messageBox(const MessageBoxRequest&) override { return PromptButton::No; }
    QString openFileName(const FileDialogRequest&) override { return project; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    int chooseLanguage() override { return 1; }
    void showReadSummary(int, int, int) override {}
};

bool writeMadeUpProject(const QString& path, int count) {
    QByteArray bytes("1.00", 4);
    const uint32_t fields[2] = {0, uint32_t(count)};
    bytes.append(reinterpret_cast<const char*>(fields), 8);
    bytes.append(4, '\0');
    const char* const names[] = {"B25 heavy", "B30 heavy", "B20 light"};
    for (int i = 0; i < count; ++i) {
        ResultRecord r{};
        r.number = uint16_t(1 + i % 65000);
        r.day = uint8_t(1 + i % 28), r.month = uint8_t(1 + i % 12), r.year = 25;
        WriteShortText(r.materialName, QString::fromLatin1(names[i % 3]), kRecordNameCapacity);
        r.conditions = RecordBits::Anchor24x48 | (2 << RecordBits::MaterialGroupShift);
        r.a1 = 1.0f;
        r.force = 20.0f + float(i % 3) * 5.0f + float((i * 7919) % 1000) / 100.0f;
        RecordUpdateCrc(r);
        bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvoApplication app(argc, argv);
    ApplyVisualStyle(app);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTemporaryDir programDir;
    ShotPrompter prompter;
    int first = 0, last = 0;
    if (args.size() >= 3 && args[0] == QLatin1String("--results")) {
        prompter.project = programDir.filePath(QStringLiteral("Made-up.talvoprj"));
        if (!writeMadeUpProject(prompter.project, args[1].toInt()))
            return 2;
        args = args.mid(2);
    } else if (!args.isEmpty()) {
        prompter.project = QFileInfo(args.takeFirst()).absoluteFilePath();
    }
    if (args.size() >= 3 && args[1] == QLatin1String("--select")) {
        first = args[2].section(QLatin1Char('-'), 0, 0).toInt();
        last = args[2].section(QLatin1Char('-'), 1, 1).toInt();
    }
    if (prompter.project.isEmpty() || args.isEmpty()) {
        std::fprintf(stderr, "usage: talvo_stats_shot PROJECT|--results N OUT.png [--select FIRST-LAST]\n");
        return 1;
    }
    const QString out = args.first();

    IniSettings(programDir.filePath(QStringLiteral("TalvoSB7.ini")))
        .WriteString(QStringLiteral("Config"), QStringLiteral("LangId"), QStringLiteral("Eng"));
    TForm1 form(prompter);
    form.setProgramDir(programDir.path());
    form.FormCreate();
    form.resize(1180, 760);
    form.show();
    form.ActionOpenExecute();
    form.PageControl1->setCurrentWidget(form.TabSheetStat);
    QCoreApplication::processEvents();
    if (first > 0)
        form.gridOS().SetSelection({0, first, kGridColumnCount - 1, last});
    // The charts lay their scenes out in posted events: let them settle before the picture.
    QEventLoop settle;
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    form.grab().save(out);

    // Selection changes on the shown page: the refresh and the painting of table and plots.
    StatisticsPage& page = *form.TabSheetStat;
    const int rows = form.gridOS().RowCount() - 1;
    // Wall time, and the main thread's processor time (the fairer figure on a busy machine).
    const auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    std::vector<double> ms, cpu;
    for (int i = 0; i < 10; ++i) {
        const int top = 1 + i * rows / 20;
        form.gridOS().SetSelection({0, top, kGridColumnCount - 1, rows - i});
        QElapsedTimer t;
        t.start();
        const double cpu0 = cpuMs();
        page.refresh();
        page.repaint(); // the page with its table and both plots
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - cpu0);
        std::printf("  rows %d-%d: %.1f ms (processor %.1f ms)\n", top, rows - i, ms.back(), cpu.back());
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%d results: refresh after a selection change, plots painted: median %.1f ms (processor "
                "%.1f ms), max %.1f ms (processor %.1f ms)\n",
                rows, ms[ms.size() / 2], cpu[cpu.size() / 2], ms.back(), cpu.back());
    return 0;
}
