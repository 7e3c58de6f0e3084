#pragma once
// A lab archive to test against, on either database: a fresh SQLite file, or a fresh database on
// the one PostgreSQL server the test program starts for itself (and stops at its end). Also the
// project files the tests add, built from records whose figures the tests choose.
#include "ThrowawayPostgres.h"
#include "cli/CliRunner.h"
#include "project/CommentStore.h"
#include "project/ResultArchive.h"

#include <QAtomicInt>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

enum class Backend { Sqlite, Postgres };

inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The server of this test program, started on first use; null (and `why` set) when it cannot.
inline ThrowawayPostgres* sharedPostgres(QString& why) {
    static std::unique_ptr<ThrowawayPostgres> server;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        server = std::make_unique<ThrowawayPostgres>();
        failure = server->start();
        if (!failure.isEmpty())
            server.reset();
        // Stopped while the application object still lives.
        class Stop : public testing::Environment {
        public:
            void TearDown() override { server.reset(); }
        };
        testing::AddGlobalTestEnvironment(new Stop);
    }
    why = failure;
    return server.get();
}

// A result on day `day` of February 2025 at `minute` past noon: material group 2, 48 mm anchor,
// default curve, so its strength equals its force. A slip of 48 mm leaves it undefined.
inline ResultRecord labRecord(uint16_t number, int day, int minute, const char* material, float force,
                              float slip = 0.0f) {
    ResultRecord r = statsRecord(number, material, force, slip);
    r.day = uint8_t(day);
    r.hour = 12;
    r.minute = uint8_t(minute);
    RecordUpdateCrc(r);
    return r;
}

class LabFixture {
public:
    // Sets up the archive; false (with the test failed or skipped by the caller) when the
    // database cannot be had. `skipReason` tells why.
    bool setUpArchive(Backend backend, QString& skipReason) {
        if (backend == Backend::Sqlite) {
            url_ = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("lab.sqlite"));
            return true;
        }
        server_ = sharedPostgres(skipReason);
        if (!server_)
            return false;
        static QAtomicInt counter;
        database_ = QStringLiteral("lab_%1").arg(counter.fetchAndAddRelaxed(1));
        if (const QString error = server_->createDatabase(database_); !error.isEmpty()) {
            skipReason = error;
            server_ = nullptr;
            return false;
        }
        url_ = server_->url(database_);
        return true;
    }

    // A project file of these records, with result comments keyed by number and a project comment.
    QString writeProject(const QString& name, const QList<ResultRecord>& records,
                         const QMap<int, QString>& comments = {}, const QString& projectComment = {}) {
        CommentFile file;
        if (!projectComment.isEmpty())
            file.setProjectComment(projectComment);
        for (const ResultRecord& r : records)
            if (comments.contains(r.number))
                file.setResultComment(ResultKey(r), comments.value(r.number));
        const QString path = dir_.filePath(name + QStringLiteral(".talvoprj"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(projectBytes(file.toBytes(), records));
        return path;
    }

    // talvosb7-cli lab SUBCOMMAND ARGS --db URL.
    CliRun lab(const QString& subcommand, QStringList args, const QString& url = {}) {
        args.prepend(subcommand);
        args.prepend(QStringLiteral("lab"));
        args << QStringLiteral("--db") << (url.isEmpty() ? url_ : url);
        return runCli(args, {QStringLiteral("LC_ALL=C.UTF-8")});
    }

    QTemporaryDir dir_;
    QString url_;
    QString database_;
    ThrowawayPostgres* server_ = nullptr;
};

#define LAB_SET_UP_ARCHIVE(backend)                                                                          \
    do {                                                                                                     \
        QString why;                                                                                         \
        if (!setUpArchive(backend, why)) {                                                                   \
            if (ThrowawayPostgres::required())                                                               \
                FAIL() << "PostgreSQL server for the tests: " << why.toStdString();                          \
            GTEST_SKIP() << "no PostgreSQL server for the tests (" << why.toStdString() << ")";              \
        }                                                                                                    \
    } while (false)
