// The missed-call file in a temporary data directory: kept across loads, damaged files read as far
// as they go and copied aside before any rewrite.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "missed_calls/missed_call_book.h"

namespace missed_calls {
namespace {

// Stands in for the current time, which the book takes as an argument, so stored times can be
// compared exactly.
const QDateTime kMorning(QDate(2024, 1, 1), QTime(9, 5, 0));

// Every test gets a new temporary directory. Making a second MissedCallBook on the same directory
// plays the part of the next program start, so what it loads came from the disk.
class MissedCallBookTest : public ::testing::Test {
  protected:
    QString path() const { return QDir(dir.path()).absoluteFilePath(MissedCallBook::kFileName); }
    // The file is closed as the helper returns, so all bytes are on disk before a book loads them.
    // A failed ASSERT here ends just this helper; the calling test goes on.
    void writeFile(const QByteArray& bytes) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened reads as empty, so compare the result with content that is not
    // empty.
    QByteArray readFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Matches by prefix because the rest of the name is chosen by the book.
    QStringList damagedCopies() {
        return QDir(dir.path())
            .entryList({MissedCallBook::kFileName + QStringLiteral(".damaged-*")}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(MissedCallBookTest, AMissingFileIsMadeAtOnceSoTheNoticeComesOnce) {
    {
        MissedCallBook book(dir.path());
        EXPECT_EQ(book.load(kMorning), LoadResult::Missing);
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(MissedCallBook::kFileName)));
    }
    // The first book is gone by now, so this result depends on the file it made during load, not
    // on anything held in memory.
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read) << "no missed call in between";
    EXPECT_TRUE(loadMessage(LoadResult::Read, again).isEmpty());

    // The parent directories do not exist either. Load reports Absent here, as opposed to Missing,
    // which stands for a file that was newly made.
    MissedCallBook nowhere(dir.filePath(QStringLiteral("no/such/dir")));
    EXPECT_EQ(nowhere.load(kMorning), LoadResult::Absent);
    EXPECT_TRUE(loadMessage(LoadResult::Absent, nowhere).isEmpty())
        << "nothing was made, so nothing is said";
}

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
        // Three entries have the indexes 0 to 2, so 3 is just past the end and must be refused
        // without changing anything.
        EXPECT_FALSE(book.markHandled(3, kMorning));
        EXPECT_EQ(book.unhandledCount(), 2);
    }
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    ASSERT_EQ(again.entries().size(), 3);
    // The handled time is still the one from 600 seconds: the refused second mark at 700 must not
    // have replaced it. The last field is the alarm mark, false for an ordinary call.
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
    // Four lines, of which the first alone can be read. The other three fail in different ways:
    // not JSON, JSON without a text, and a line cut after 20 bytes as an interrupted write would
    // leave it.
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
    // Load by itself makes the copy, as the test over many starts shows without adding a call. A
    // count of one therefore also means that add did not make a second.
    ASSERT_EQ(copies.size(), 1);
    // The copy must be the original byte for byte, including the lines that could not be read,
    // since the rewrite drops them from the main file.
    EXPECT_EQ(readFile(QDir(dir.path()).absoluteFilePath(copies[0])), damaged);
    MissedCallBook again(dir.path());
    // Read instead of Damaged: the rewritten file holds the good old entry and the new one and no
    // broken lines.
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    EXPECT_EQ(again.entries().size(), 2);
}

// Unlike a missing text, a bad port or time does not cost the entry. Ports 9999 and -3 both become
// -1, "yesterday" becomes an invalid time, and the file still counts as Read.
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

TEST_F(MissedCallBookTest, AlarmMarkSurvivesLoadAndRewriteAndOlderLinesReadAsOrdinaryCalls) {
    // A line written before alarms were marked has no alarm field.
    writeFile("{\"text\":\" 01/01 08:00   8001\",\"port\":1}\n");
    {
        MissedCallBook book(dir.path());
        EXPECT_EQ(book.load(kMorning), LoadResult::Read);
        ASSERT_TRUE(book.add(7, QStringLiteral(" 01/01 09:05   8007 仓库"), kMorning, true));
        ASSERT_TRUE(book.markHandled(0, kMorning));  // rewrites the whole file
    }
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    ASSERT_EQ(again.entries().size(), 2);
    EXPECT_FALSE(again.entries()[0].alarm);
    EXPECT_TRUE(again.entries()[1].alarm);
    // An ordinary call is written without the field at all, so its line keeps the older form and a
    // missing field keeps meaning "no alarm".
    EXPECT_FALSE(MissedCallBook::encode(again.entries()[0]).contains("alarm"));
}

TEST_F(MissedCallBookTest, KeepsTheNewestEntriesOnly) {
    MissedCallBook book(dir.path());
    book.load(kMorning);
    // Five more than are kept, so calls 0 to 4 fall out and "call 5" becomes the oldest. The
    // remainder by 480 keeps the port within the numbers that are read back unchanged.
    for (int i = 0; i < MissedCallBook::kKeptEntries + 5; ++i)
        book.add(i % 480, QStringLiteral("call %1").arg(i), kMorning);
    ASSERT_EQ(book.entries().size(), MissedCallBook::kKeptEntries);
    EXPECT_EQ(book.entries().first().text, QStringLiteral("call 5"));
    MissedCallBook again(dir.path());
    again.load(kMorning);
    EXPECT_EQ(again.entries().size(), MissedCallBook::kKeptEntries);
}

// A file far larger than what is kept: only its newest entries are read, from its end, and the
// status bar says once that older ones were left; the next write leaves just the kept ones.
TEST_F(MissedCallBookTest, ALargeFileIsReadFromItsEndForTheKeptEntries) {
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += MissedCallBook::encode({QStringLiteral("call %1").arg(i), i % 448, kMorning, {}}) +
                 '\n';
    writeFile(lines);
    MissedCallBook book(dir.path());
    const LoadResult result = book.load(kMorning);
    EXPECT_EQ(result, LoadResult::Read);
    ASSERT_EQ(book.entries().size(), MissedCallBook::kKeptEntries);
    // 20000 lines less the 500 kept leaves 19500 as the oldest number read.
    EXPECT_EQ(book.entries().first().text, QStringLiteral("call 19500"));
    EXPECT_EQ(book.entries().last().text, QStringLiteral("call 19999"));
    // Leaving out older entries is not damage: the result stays Read, and this flag alone brings
    // up the notice.
    EXPECT_TRUE(book.olderDropped());
    EXPECT_EQ(loadMessage(result, book), QStringLiteral("未接记录较多，只保留最新的500条"));
    ASSERT_TRUE(book.add(3, QStringLiteral("call new"), kMorning));
    MissedCallBook again(dir.path());
    EXPECT_EQ(again.load(kMorning), LoadResult::Read);
    // The add has rewritten the file with 500 entries, so the next start finds nothing to leave
    // out and the notice does not come again.
    EXPECT_FALSE(again.olderDropped());
    EXPECT_EQ(again.entries().size(), MissedCallBook::kKeptEntries);
    EXPECT_EQ(again.entries().last().text, QStringLiteral("call new"));
}

// A damaged file nobody rewrites (no call came) is copied aside once, however often the console
// starts; a line too long to be one of ours is counted, not held.
TEST_F(MissedCallBookTest, ADamagedFileIsCopiedAsideOnceOverManyStarts) {
    MissedCall good{QStringLiteral(" 01/01 09:05   8003"), 3, kMorning, {}};
    // Three lines: 200 KiB of z, one good entry, and 3000 stray bytes without a line end. The good
    // one must be found between the two bad ones, which gives one entry and two unread lines.
    writeFile(QByteArray(200 * 1024, 'z') + '\n' + MissedCallBook::encode(good) + '\n' +
              QByteArray(3000, '\xff'));
    for (int start = 0; start < 3; ++start) {
        MissedCallBook book(dir.path());
        // The time differs at each start, so a copy named after the time could not pass by
        // overwriting the previous one.
        EXPECT_EQ(book.load(kMorning.addSecs(start)), LoadResult::Damaged);
        ASSERT_EQ(book.entries().size(), 1);
        EXPECT_EQ(book.unreadLines(), 2);
    }
    EXPECT_EQ(damagedCopies().size(), 1);
}

// The write fails because the directory does not exist, yet the call stays in memory and counts as
// unhandled, so the operator can still see it in this session.
TEST_F(MissedCallBookTest, UnwritableDirectoryFailsTheWriteButKeepsTheEntry) {
    MissedCallBook book(dir.path() + QStringLiteral("/missing/dir"));
    book.load(kMorning);
    EXPECT_FALSE(book.add(3, QStringLiteral("x"), kMorning));
    EXPECT_TRUE(book.lastWriteFailed());
    EXPECT_EQ(book.unhandledCount(), 1);
}

}  // namespace
}  // namespace missed_calls
