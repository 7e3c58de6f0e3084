// talvo_make_project FILE COUNT [--seed N] [--comment-every K]
// Writes a synthetic project of COUNT results (see SyntheticProject.h), for reproducing the
// benchmarks' figures by hand (e.g. `talvosb7-cli export` or opening it in the program).
#include "SyntheticProject.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto usage = [] {
        std::fputs("Usage: talvo_make_project FILE COUNT [--seed N] [--comment-every K]\n", stderr);
        return 2;
    };
    if (args.size() < 2)
        return usage();
    SyntheticOptions options;
    bool ok = false;
    options.count = args.at(1).toInt(&ok);
    if (!ok || options.count < 0 || options.count > 10000000)
        return usage();
    for (qsizetype i = 2; i < args.size(); ++i) {
        if (i + 1 >= args.size())
            return usage();
        const QString value = args.at(i + 1);
        if (args.at(i) == QLatin1String("--seed"))
            options.seed = value.toUInt(&ok);
        else if (args.at(i) == QLatin1String("--comment-every"))
            options.commentEvery = value.toInt(&ok);
        else
            return usage();
        if (!ok || options.commentEvery < 0)
            return usage();
        ++i;
    }
    if (const QString error = WriteSyntheticProject(args.at(0), options); !error.isEmpty()) {
        std::fprintf(stderr, "talvo_make_project: %s: %s\n", qPrintable(args.at(0)), qPrintable(error));
        return 1;
    }
    return 0;
}
