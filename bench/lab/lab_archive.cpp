// The lab archive as `talvosb7-cli lab` runs it, on SQLite and on a PostgreSQL server of the
// benchmark's own (targets: add of 100,000 results at most 3 s into SQLite and 6 s into
// PostgreSQL; stats over 1,000,000 results, all and one material, at most 1 s; export of
// 1,000,000 rows at most 5 s). Each figure is the whole process, start to exit; the counter
// cli_cpu_ms is the processor time of the command itself (user and system), which a busy machine
// changes far less than the time on the clock. The database server's own time is not in it.
#include "SyntheticProject.h"
#include "ThrowawayPostgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kProjectSize = 100000;
constexpr int kArchiveProjects = 10; // 1,000,000 results

QString cli() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talvosb7-cli"));
}

double childCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000.0 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000.0;
}

bool runCli(const QStringList& args) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(cli(), args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "talvosb7-cli %s failed: %s\n", qPrintable(args.join(QLatin1Char(' '))),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct LabBench {
    QTemporaryDir dir;
    QStringList projects; // kArchiveProjects of kProjectSize results, different seeds
    QString sqliteFull;   // holds all of them
    ThrowawayPostgres server;
    QString postgresError;
    QString postgresFull;
    int databases = 0;

    LabBench() {
        for (int k = 0; k < kArchiveProjects; ++k) {
            const QString path = dir.filePath(QStringLiteral("site%1.talvoprj").arg(k));
            SyntheticOptions options;
            options.count = kProjectSize;
            options.seed = uint32_t(k + 1);
            options.commentEvery = 50;
            if (const QString error = WriteSyntheticProject(path, options); !error.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(error));
            projects << path;
        }
        postgresError = server.start();
    }
    // The archive of all projects on database `db` (0 SQLite, 1 PostgreSQL), made on first use.
    QString full(int64_t db) {
        QString& url = db == 0 ? sqliteFull : postgresFull;
        if (url.isEmpty()) {
            url = db == 0 ? QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("full.sqlite"))
                          : newPostgresDatabase();
            runCli(QStringList{QStringLiteral("lab"), QStringLiteral("add")} + projects +
                   QStringList{QStringLiteral("--db"), url});
            // As the server's autovacuum leaves an archive a minute after an add: the visibility
            // map set, so that the statistics read the indexes alone.
            if (db == 1)
                server.exec(QStringLiteral("bench_%1").arg(databases - 1),
                            {QStringLiteral("VACUUM ANALYZE lab_results")});
        }
        return url;
    }
    QString newPostgresDatabase() {
        const QString name = QStringLiteral("bench_%1").arg(databases++);
        server.createDatabase(name);
        return server.url(name);
    }
};

LabBench& bench() {
    static int argc = 1;
    static char name[] = "talvo_lab_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static LabBench b;
    return b;
}

// Which database a benchmark runs on: 0 SQLite, 1 PostgreSQL. False (benchmark skipped) when
// there is no PostgreSQL server.
bool chooseDb(benchmark::State& state, LabBench& b) {
    if (state.range(0) == 1 && !b.postgresError.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no PostgreSQL server: ") + b.postgresError));
        return false;
    }
    state.SetLabel(state.range(0) == 0 ? "sqlite" : "postgresql");
    return true;
}

void BM_LabAdd100k(benchmark::State& state) {
    LabBench& b = bench();
    if (!chooseDb(state, b))
        return;
    int round = 0;
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString url =
            state.range(0) == 0
                ? QStringLiteral("sqlite:") + b.dir.filePath(QStringLiteral("add%1.sqlite").arg(round++))
                : b.newPostgresDatabase();
        state.ResumeTiming();
        const double before = childCpuMs();
        if (!runCli({QStringLiteral("lab"), QStringLiteral("add"), b.projects.first(), QStringLiteral("--db"),
                     url}))
            state.SkipWithError("lab add failed");
        cpu += childCpuMs() - before;
    }
    state.counters["cli_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_LabAdd100k)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Range 1: 0 all results, 1 one material.
void BM_LabStats1M(benchmark::State& state) {
    LabBench& b = bench();
    if (!chooseDb(state, b))
        return;
    QStringList args{QStringLiteral("lab"), QStringLiteral("stats"), QStringLiteral("--db"),
                     b.full(state.range(0))};
    if (state.range(1) == 1)
        args << QStringLiteral("--material") << QStringLiteral("Heavy concrete");
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = childCpuMs();
        if (!runCli(args))
            state.SkipWithError("lab stats failed");
        cpu += childCpuMs() - before;
    }
    state.counters["cli_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_LabStats1M)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LabExport1M(benchmark::State& state) {
    LabBench& b = bench();
    if (!chooseDb(state, b))
        return;
    const QStringList args{QStringLiteral("lab"), QStringLiteral("export"), QStringLiteral("--comments"),
                           QStringLiteral("--db"), b.full(state.range(0))};
    double cpu = 0.0;
    for (auto _ : state) {
        const double before = childCpuMs();
        if (!runCli(args))
            state.SkipWithError("lab export failed");
        cpu += childCpuMs() - before;
    }
    state.counters["cli_cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(BM_LabExport1M)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
