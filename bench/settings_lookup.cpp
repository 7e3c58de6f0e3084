// Lookups in a settings or language file of 1 MB and 10 MB that did not change since it was last
// read (target: independent of the file's size; start-up makes a few hundred of them), and the
// first lookup after an outside edit, which reads the whole file again.
#include "settings/SettingsIni.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString bigIni(QTemporaryDir& dir, qint64 bytes) {
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    QByteArray text = "[Config]\nLangId=Eng\n[Filler]\n";
    for (int n = 0; text.size() < bytes; ++n)
        text += "Key" + QByteArray::number(n) + "=some text of a line that fills the file\n";
    text += "[Lang]\nTitle=Talvo-SB.7\n";
    file.write(text);
    // A file written an hour ago, as at a real start (a file changed in the last two seconds is
    // checked against its bytes at each lookup).
    file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    return path;
}

void BM_SettingsLookupUnchanged(benchmark::State& state) {
    QTemporaryDir dir;
    const IniSettings ini(bigIni(dir, state.range(0) << 20));
    ini.ReadString(QStringLiteral("Lang"), QStringLiteral("Title"), QString()); // first read
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Lang"), QStringLiteral("Title"), QString()));
    state.SetLabel(std::to_string(state.range(0)) + " MB file");
}
BENCHMARK(BM_SettingsLookupUnchanged)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_SettingsLookupAfterOutsideEdit(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = bigIni(dir, state.range(0) << 20);
    const IniSettings ini(path);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            QFile file(path);
            file.open(QIODevice::Append);
            file.write("; edit " + QByteArray::number(++n) + "\n"); // another size
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Lang"), QStringLiteral("Title"), QString()));
    }
    state.SetLabel(std::to_string(state.range(0)) + " MB file");
}
BENCHMARK(BM_SettingsLookupAfterOutsideEdit)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
