// Runs every fuzz target over every file of its corpus (corpus/<target>/): the normal builds
// replay what the fuzzer found without needing clang. A crash or a sanitizer report ends the run.
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdint>
#include <cstdio>

#define TALVO_FUZZ_TARGET(name) extern "C" int name(const uint8_t* data, size_t size);
TALVO_FUZZ_TARGET(fuzz_project_file)
TALVO_FUZZ_TARGET(fuzz_comment_block)
TALVO_FUZZ_TARGET(fuzz_settings_ini)
TALVO_FUZZ_TARGET(fuzz_language_file)
TALVO_FUZZ_TARGET(fuzz_material_file)
TALVO_FUZZ_TARGET(fuzz_undo_snapshot)
TALVO_FUZZ_TARGET(fuzz_sim_scenario)
TALVO_FUZZ_TARGET(fuzz_device_replies)
TALVO_FUZZ_TARGET(fuzz_prepared_report)

namespace {
struct Target {
    const char* name;
    int (*run)(const uint8_t*, size_t);
};
const Target kTargets[] = {
    {"fuzz_project_file", fuzz_project_file},       {"fuzz_comment_block", fuzz_comment_block},
    {"fuzz_settings_ini", fuzz_settings_ini},       {"fuzz_language_file", fuzz_language_file},
    {"fuzz_material_file", fuzz_material_file},     {"fuzz_undo_snapshot", fuzz_undo_snapshot},
    {"fuzz_sim_scenario", fuzz_sim_scenario},       {"fuzz_device_replies", fuzz_device_replies},
    {"fuzz_prepared_report", fuzz_prepared_report},
};
} // namespace

int main(int argc, char** argv) {
    // A GUI application: the prepared-report target draws pages (fonts need one).
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: talvo_fuzz_replay CORPUS_FOLDER\n");
        return 2;
    }
    const QDir corpus(QFile::decodeName(argv[1]));
    int failures = 0;
    for (const Target& target : kTargets) {
        const QDir folder(corpus.filePath(QLatin1String(target.name)));
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            std::fprintf(stderr, "%s: no corpus in %s\n", target.name, qPrintable(folder.path()));
            ++failures;
        }
        for (const QString& name : files) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read %s\n", target.name, qPrintable(name));
                ++failures;
                continue;
            }
            const QByteArray bytes = file.readAll();
            target.run(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        }
        std::printf("%s: %lld inputs\n", target.name, static_cast<long long>(files.size()));
    }
    return failures == 0 ? 0 : 1;
}
