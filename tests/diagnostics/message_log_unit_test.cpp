// The console's diagnostics: each Qt message reaches standard error as before and the system log
// with its priority, and no password reaches either.
#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryFile>
#include <QVector>
#include <cstdio>
#include <mutex>
#include <thread>

#include "diagnostics/message_log.h"

namespace diagnostics {
namespace {

Q_LOGGING_CATEGORY(serialCategory, "console.serial")

class RecordingLog final : public platform::SystemLog {
  public:
    void write(const platform::LogEntry& entry) override {
        const std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    std::mutex mutex;
    QVector<platform::LogEntry> entries;
};

// A MessageLog writing its standard error copy into a file the test reads back.
class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(errFile.open());
        err = std::fopen(QFile::encodeName(errFile.fileName()).constData(), "w+");
        ASSERT_NE(err, nullptr);
    }
    void TearDown() override { std::fclose(err); }
    QString errText() const {
        QFile read(errFile.fileName());
        return read.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(read.readAll()) : QString();
    }

    QTemporaryFile errFile;
    std::FILE* err = nullptr;
    RecordingLog journal;
};

TEST(Priority, FollowsTheMessageTypeAsQtsOwnJournalOutputDoes) {
    EXPECT_EQ(priorityOf(QtDebugMsg), 7);
    EXPECT_EQ(priorityOf(QtInfoMsg), 6);
    EXPECT_EQ(priorityOf(QtWarningMsg), 4);
    EXPECT_EQ(priorityOf(QtCriticalMsg), 2);
    EXPECT_EQ(priorityOf(QtFatalMsg), 1);
}

TEST(Secrets, PasswordsAreMaskedWhereverAMessageCarriesThem) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"connect postgresql://console:s3cret@db1:5432/room failed",
         "connect postgresql://console:***@db1:5432/room failed"},
        {"postgres://console:p%40ss@h1,h2/room", "postgres://console:***@h1,h2/room"},
        {"host=db password=s3cret user=console", "host=db password=*** user=console"},
        {"options: password = 'with space' sslmode=require",
         "options: password = *** sslmode=require"},
        {"sslmode=require;PASSWORD=abc;connect_timeout=5",
         "sslmode=require;PASSWORD=***;connect_timeout=5"},
        {"PGPASSWORD=topsecret psql", "PGPASSWORD=*** psql"},
        // Nothing secret: left exactly as it was.
        {"postgresql://console@db1:5432/room", "postgresql://console@db1:5432/room"},
        {"ws://host:8080/path", "ws://host:8080/path"},
        {"password authentication failed for user \"console\"",
         "password authentication failed for user \"console\""},
        {"串口1无权限", "串口1无权限"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}

TEST_F(Messages, EachMessageGoesToStandardErrorAndTheJournalWithItsPriority) {
    {
        MessageLog log(journal, err);
        log.install();
        qInfo("dispatch-console 8.0.0: data directory /srv/console; 使用串口1");
        qWarning("url postgresql://console:hunter2@db/room refused");
        qCritical("dispatch-console: signal 15: 2 call records and 0 journal events are lost");
        qCWarning(serialCategory, "line lost\nagain");
    }
    ASSERT_EQ(journal.entries.size(), 4);
    const struct {
        int priority;
        QString message;
        QString category;
    } expected[] = {
        {6, QStringLiteral("dispatch-console 8.0.0: data directory /srv/console; 使用串口1"), {}},
        {4, QStringLiteral("url postgresql://console:***@db/room refused"), {}},
        {2,
         QStringLiteral(
             "dispatch-console: signal 15: 2 call records and 0 journal events are lost"),
         {}},
        // A message of several lines stays one entry.
        {4, QStringLiteral("line lost\nagain"), QStringLiteral("console.serial")},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(journal.entries[i].priority, expected[i].priority) << i;
        EXPECT_EQ(journal.entries[i].message, expected[i].message) << i;
        EXPECT_EQ(journal.entries[i].category, expected[i].category) << i;
    }
    // Standard error reads as Qt writes it, the category in front, the password masked there too.
    EXPECT_EQ(errText(),
              QStringLiteral("dispatch-console 8.0.0: data directory /srv/console; 使用串口1\n"
                             "url postgresql://console:***@db/room refused\n"
                             "dispatch-console: signal 15: 2 call records and 0 journal events "
                             "are lost\n"
                             "console.serial: line lost\nagain\n"));
}

TEST_F(Messages, TheHandlerBeforeComesBackAndMessagesOfManyThreadsStayWhole) {
    static QStringList earlier;
    earlier.clear();
    const QtMessageHandler before = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { earlier << text; });
    {
        MessageLog log(journal, err);
        log.install();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i) qWarning("thread %d message %d", t, i);
            });
        for (std::thread& thread : threads) thread.join();
    }
    qWarning("after the log");
    qInstallMessageHandler(before);
    EXPECT_EQ(journal.entries.size(), 200);
    EXPECT_EQ(earlier, QStringList{QStringLiteral("after the log")});
    const QStringList lines = errText().split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 200);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("thread ")) && line.contains(" message "))
            << line.toStdString();
}

}  // namespace
}  // namespace diagnostics
