// The missed-call file in a temporary data directory: kept across loads, damaged files read as far
// as they go and copied aside before any rewrite.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "missed_calls/missed_call_book.h"

namespace missed_calls {
namespace {

const QDateTime kMorning(QDate(2024, 1, 1), QTime(9, 5, 0));

class MissedCallBookTest : public ::testing::Test {
  protected:
    QString path() const { return QDir(dir.path()).absoluteFilePath(MissedCallBook::kFileName); }
    void writeFile(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList damagedCopies() {
        return QDir(dir.path())
            .entryList({MissedCallBook::kFileName + QStringLiteral(".damaged-*")}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(MissedCallBookTest, EntriesAndHandledMarksSurviveALoad) {
    {
        MissedCallBook book(dir.path());
        EXPECT_EQ(book.load(kMorning), LoadResult::Missing);
        EXPECT_EQ(loadMessage(LoadResult::Missing, book),
                  QStringLiteral("未接记录文件不存在，已新建"));
        ASSERT_TRUE(book.add(3, QStringLiteral(" 01/01 09:05   8003"), kMorning));
        ASSERT_TRUE(
            book.add(12, QStringLiteral(" 01/01 09:06   8012 锅炉房"), kMorning.addSecs(60)));
        ASSERT_TRUE(book.add(479, QStringLiteral(" 01/01 09:07   8479"), kMorning.addSecs(120)));
        EXPECT_TRUE(book.markHandled(1, kMorning.addSecs(600)));
        EXPECT_FALSE(book.markHandled(1, kMorning.addSecs(700)));  // once only
        EXPECT_FALSE(book.markHandled(3, kMorning));
        EXPECT_EQ(book.unhandledCount(), 2);
    }
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    ASSERT_EQ(again.entries().size(), 3);
    EXPECT_EQ(again.entries()[1], (MissedCall{QStringLiteral(" 01/01 09:06   8012 锅炉房"),
                                              12,
                                              kMorning.addSecs(60),
                                              kMorning.addSecs(600),
                                              {}}));
    EXPECT_EQ(again.entries()[2].port, 479);
    EXPECT_FALSE(again.entries()[2].handled());
    EXPECT_EQ(again.unhandledCount(), 2);
    EXPECT_TRUE(damagedCopies().isEmpty());
}

TEST_F(MissedCallBookTest, DamagedFileIsReadAsFarAsItGoesAndKeptAsideBeforeARewrite) {
    MissedCall good{QStringLiteral(" 01/01 09:05   8003"), 3, kMorning, {}, {}};
    const QByteArray damaged = MissedCallBook::encode(good) + "\n" +   //
                               "garbage \xff\xfe not json\n" +         //
                               "{\"port\":4}\n" +                      // no text
                               MissedCallBook::encode(good).left(20);  // cut off mid-line
    writeFile(damaged);

    MissedCallBook book(dir.path());
    EXPECT_EQ(book.load(kMorning), LoadResult::Damaged);
    ASSERT_EQ(book.entries().size(), 1);
    EXPECT_EQ(book.entries()[0], good);
    EXPECT_EQ(book.unreadLines(), 3);
    EXPECT_EQ(loadMessage(LoadResult::Damaged, book),
              QStringLiteral("未接记录文件损坏，已读出1条，原文件已另存"));

    ASSERT_TRUE(book.add(5, QStringLiteral(" 01/01 09:10   8005"), kMorning));
    const QStringList copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(QDir(dir.path()).absoluteFilePath(copies[0])), damaged);
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    EXPECT_EQ(again.entries().size(), 2);
}

TEST_F(MissedCallBookTest, BadPortsAndTimesAreReadAsUnknown) {
    writeFile(
        "{\"text\":\"a\",\"port\":9999,\"missed\":\"yesterday\"}\n"
        "{\"text\":\"b\",\"port\":-3}\n");
    MissedCallBook book(dir.path());
    EXPECT_EQ(book.load(kMorning), LoadResult::Read);
    ASSERT_EQ(book.entries().size(), 2);
    EXPECT_EQ(book.entries()[0].port, -1);
    EXPECT_FALSE(book.entries()[0].missedAt.isValid());
    EXPECT_EQ(book.entries()[1].port, -1);
}

TEST_F(MissedCallBookTest, KeepsTheNewestEntriesOnly) {
    MissedCallBook book(dir.path());
    book.load(kMorning);
    for (int i = 0; i < MissedCallBook::kKeptEntries + 5; ++i)
        book.add(i % 480, QStringLiteral("call %1").arg(i), kMorning);
    ASSERT_EQ(book.entries().size(), MissedCallBook::kKeptEntries);
    EXPECT_EQ(book.entries().first().text, QStringLiteral("call 5"));
    MissedCallBook again(dir.path());
    again.load(kMorning);
    EXPECT_EQ(again.entries().size(), MissedCallBook::kKeptEntries);
}

TEST_F(MissedCallBookTest, UnwritableDirectoryFailsTheWriteButKeepsTheEntry) {
    MissedCallBook book(dir.path() + QStringLiteral("/missing/dir"));
    book.load(kMorning);
    EXPECT_FALSE(book.add(3, QStringLiteral("x"), kMorning));
    EXPECT_TRUE(book.lastWriteFailed());
    EXPECT_EQ(book.unhandledCount(), 1);
}

}  // namespace
}  // namespace missed_calls
