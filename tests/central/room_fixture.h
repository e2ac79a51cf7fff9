// What the room's tests share: one PostgreSQL server for a suite with a database of its own for
// each test, and a console's local history (journal.db and huadan.dat in its data directory),
// written as the console writes it.
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <QProcess>
#include <memory>

#include "journal/journal.h"
#include "store/call_record_file.h"
#include "support/pg_server.h"

namespace testing_support {

// A server started once for the suite; every test gets a new database named after `prefix`.
template <const char* prefix>
class RoomDatabaseTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new PgServer;
        if (!PgServer::available() || !server_->start()) startError_ = server_->error();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
        database_ = QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(++databases_);
        ASSERT_TRUE(server().sql(QStringLiteral("CREATE DATABASE %1").arg(database_)))
            << server().error().toStdString();
    }
    static PgServer& server() { return *server_; }
    qint64 count(const QString& query) { return server().number(query, database_); }

    QString database_;
    static inline PgServer* server_ = nullptr;
    static inline QString startError_;
    static inline int databases_ = 0;
};

class LocalHistory {
  public:
    explicit LocalHistory(const QString& dataDir) : records_(dataDir) {
        journal::JournalOptions options;
        options.dataDir = dataDir;
        options.batchDelayMs = 10;
        journal_ = std::make_unique<journal::Journal>(options);
        journal_->start();
        records_.open();
    }
    // n events whose details are "<tag>event <k>", all different.
    void events(int n, const QString& tag = {}) {
        for (int i = 0; i < n; ++i)
            journal_->record({QDateTime::currentDateTime(),
                              journal::EventKind::LinkLost,
                              journal::kNoPort,
                              {},
                              {},
                              tag + QStringLiteral("event %1").arg(++events_)});
        journal_->flush();
    }
    void event(const journal::JournalEvent& e) {
        ++events_;
        journal_->record(e);
        journal_->flush();
    }
    journal::Journal& journal() { return *journal_; }
    void calls(int n) {
        for (int i = 0; i < n; ++i) {
            ++calls_;
            records_.append(
                {QStringLiteral("80%1").arg(10 + calls_ % 80), QStringLiteral("8001"),
                 QStringLiteral("2024-03-10 09:%1:00").arg(calls_ % 60, 2, 10, QLatin1Char('0')),
                 QStringLiteral("2024-03-10 09:59:00")});
        }
    }
    int eventCount() const { return events_; }
    int callCount() const { return calls_; }

  private:
    std::unique_ptr<journal::Journal> journal_;
    store::CallRecordFile records_;
    int events_ = 0;
    int calls_ = 0;
};

// The sync of a data directory alone in a process of its own (tests/central/central_probe.cpp),
// for tests that kill it.
inline std::unique_ptr<QProcess> startSyncProbe(const char* probePath, const QString& dataDir) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(QString::fromLocal8Bit(probePath));
    p->setArguments({dataDir});
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

}  // namespace testing_support
