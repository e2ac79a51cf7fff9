// The call record file: record count from the file length, exact record bytes, failures kept and
// retried.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

#include "store/call_record_file.h"

namespace {

// Runs store::CallRecordFile against real files in a temporary directory and checks the outcome
// mostly as raw bytes read back from disk, not just through the class's own readers. Records of 56
// bytes are appended to huadan.dat. Failures are provoked by a file size limit, a missing
// directory or a directory standing at the file's path. A record that cannot be written waits in a
// queue until retryPending or release puts it in huadan.dat, or savePendingTo moves it to
// huadan.pending, which the next open takes in. Each test has its own directory, so no files pass
// between tests.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The calling field comes first, then the called one, then the two times. On disk they take 8 + 8
// + 20 + 20 = 56 bytes; a time has 19 characters, so one space pads it.
const store::CallRecord kOutsideCall{QStringLiteral("外线"), QStringLiteral("8008"),
                                     QStringLiteral("2024-01-01 09:05:00"),
                                     QStringLiteral("2024-01-01 09:07:30")};

// Limits the size of files this process may write, as a full disk would (also for root).
class FileSizeLimit {
  public:
    // A write past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error instead, and that is what the class under test gets
    // to see.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit holds for the whole process, so the scope of the object decides which writes fail.
    // SIGXFSZ stays ignored afterwards.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

  private:
    rlimit saved_{};
};

// The count is the number of records, rounded up, plus one, which makes it the number the next
// record will get. For 57 bytes, one whole record and one torn byte count as two, giving 3; for
// 140 bytes, 2.5 records round up to 3, giving 4.
TEST(CallRecordCount, IsOneAfterTheLastRecordATornOneIncluded) {
    const std::pair<qint64, qint64> cases[] = {{0, 1},
                                               {1, 2},
                                               {28, 2},
                                               {56, 2},
                                               {57, 3},
                                               {80, 3},
                                               {84, 3},
                                               {111, 3},
                                               {140, 4},
                                               {560, 11},
                                               {32767LL * 56, 32768}};
    for (auto [bytes, count] : cases)
        EXPECT_EQ(store::CallRecordFile::callRecordCountForSize(bytes), count) << bytes;
}

// Checks the layout byte by byte, because a round trip through append and readAll alone would also
// pass if both sides shared the same wrong offsets.
TEST(CallRecordFile, AppendsExact56ByteRecordsInOrder) {
    QTemporaryDir dir;
    store::CallRecordFile records(dir.path());
    ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    EXPECT_EQ(records.callRecordCount(), 1);
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
    store::CallRecord second = kOutsideCall;
    second.calling = QStringLiteral("8012");
    ASSERT_EQ(records.append(second), store::StoreStatus::Ok);
    // Two records are in the file, and the count is one more than that.
    EXPECT_EQ(records.callRecordCount(), 3);
    const QByteArray bytes = fileBytes(dir.filePath("huadan.dat"));
    ASSERT_EQ(bytes.size(), 112);
    // The first field is GBK: two characters of two bytes each, then four spaces to fill 8 bytes.
    EXPECT_EQ(bytes.left(8).toHex().toUpper(), QByteArray("CDE2CFDF20202020"));
    EXPECT_EQ(bytes.mid(8, 48), QByteArray("8008    2024-01-01 09:05:00 2024-01-01 09:07:30 "));
    // Offset 56 is the first byte of the second record, so nothing separates the records.
    EXPECT_EQ(bytes.mid(56, 8), QByteArray("8012    "));
    const auto all = records.readAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].calling.trimmed(), QStringLiteral("外线"));
    EXPECT_EQ(all[1].end.trimmed(), QStringLiteral("2024-01-01 09:07:30"));
}

TEST(CallRecordFile, GrowsPast32767RecordsWithoutWrapping) {
    QTemporaryDir dir;
    {
        // Resizing makes 32767 zero-filled records without writing them one by one. The block
        // closes the file before the class opens it.
        QFile f(dir.filePath("huadan.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(32767LL * 56));
    }
    store::CallRecordFile records(dir.path());
    records.open();
    // 32768 is one more than a signed 16-bit integer can hold, so a count kept in one would turn
    // negative here.
    EXPECT_EQ(records.callRecordCount(), 32768);
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
    EXPECT_EQ(records.callRecordCount(), 32769);
    // Records are numbered from 1: record 32768 starts at byte 32767 * 56, right after the
    // zero-filled ones.
    EXPECT_EQ(records.read(32768).called.trimmed(), QStringLiteral("8008"));
    EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")).size(), 32768LL * 56);
}

TEST(CallRecordFile, ARecordThatCannotBeWrittenWaitsAndIsWrittenLaterInOrder) {
    QTemporaryDir dir;
    store::CallRecordFile records(dir.path());
    records.open();
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
    store::CallRecord second = kOutsideCall;
    second.called = QStringLiteral("8002");
    store::CallRecord third = kOutsideCall;
    third.called = QStringLiteral("8003");
    {
        // The first record already fills the 56 bytes allowed, so any further byte is refused.
        FileSizeLimit full(56);
        EXPECT_NE(records.append(second), store::StoreStatus::Ok);
        // The third record has to queue behind the second; the order is checked once the limit is
        // gone.
        EXPECT_NE(records.append(third), store::StoreStatus::Ok);
        EXPECT_EQ(records.pendingCount(), 2);
        EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")).size(), 56);  // nothing half written
    }
    // The block has ended and the old limit is back, so the whole queue can be written in one
    // call.
    ASSERT_EQ(records.retryPending(), store::StoreStatus::Ok);
    EXPECT_EQ(records.pendingCount(), 0);
    const auto all = records.readAll();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[1].called.trimmed(), QStringLiteral("8002"));
    EXPECT_EQ(all[2].called.trimmed(), QStringLiteral("8003"));
}

// While held, append reports something other than Ok and queues the record even though the file is
// writable. The count stays 1 because it covers the file and not the queue; release writes the
// record and the count becomes 2.
TEST(CallRecordFile, HeldRecordsWaitForTheRelease) {
    QTemporaryDir dir;
    store::CallRecordFile records(dir.path());
    records.open();
    records.hold();
    EXPECT_NE(records.append(kOutsideCall), store::StoreStatus::Ok);
    EXPECT_EQ(records.callRecordCount(), 1);
    EXPECT_EQ(records.release(), store::StoreStatus::Ok);
    EXPECT_EQ(records.callRecordCount(), 2);
}

TEST(CallRecordFile, AnUnopenableFileKeepsRecordsPending) {
    QTemporaryDir dir;
    // The directory "gone" does not exist yet, so huadan.dat cannot be created in it.
    store::CallRecordFile records(dir.filePath("gone"));
    EXPECT_EQ(records.open(), store::StoreStatus::OpenFailed);
    EXPECT_NE(records.append(kOutsideCall), store::StoreStatus::Ok);
    EXPECT_EQ(records.pendingCount(), 1);
    ASSERT_TRUE(QDir(dir.path()).mkdir("gone"));
    // There is no second call of open here: retryPending has to open the file itself before it
    // writes the queue.
    EXPECT_EQ(records.retryPending(), store::StoreStatus::Ok);
    EXPECT_EQ(records.callRecordCount(), 2);
}

// With huadan.dat absent, the backup is what must come back as the data, and the temporary file
// must go. The 'x' bytes make the two distinguishable: had the temporary file been used, record 1
// would not match.
TEST(CallRecordFile, StartUpTidiesWhatAnInterruptedDeletionLeft) {
    QTemporaryDir dir;
    {
        QFile tmp(dir.filePath("huadan.tmp"));
        tmp.open(QIODevice::WriteOnly);
        tmp.write(QByteArray(56, 'x'));
        QFile bak(dir.filePath("huadan.bak"));
        bak.open(QIODevice::WriteOnly);
        bak.write(kOutsideCall.toBytes());
    }
    store::CallRecordFile records(dir.path());
    ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    EXPECT_FALSE(QFile::exists(dir.filePath("huadan.tmp")));
    EXPECT_EQ(records.callRecordCount(), 2);
    // The expected record goes through toBytes and fromBytes too, so any padding the decoding
    // keeps is on both sides.
    EXPECT_EQ(records.read(1), store::CallRecord::fromBytes(kOutsideCall.toBytes()));
}

// A torn last record (a crash or a copy cut short) is kept byte for byte; the next record starts
// at the next whole record, the gap padded with spaces, whatever the length of the tear.
class TornTail : public ::testing::TestWithParam<int> {};

// With a tear of 24 bytes the file starts at 56 + 24 = 80 bytes. The append pads 32 spaces up to
// 112 and writes the new record there, which gives 168 bytes.
TEST_P(TornTail, IsKeptAndTheNextRecordFollowsIt) {
    QTemporaryDir dir;
    const int tornBytes = GetParam();
    QByteArray before = store::CallRecord(kOutsideCall).toBytes();
    before += QByteArray(tornBytes, 'x');
    {
        QFile f(dir.filePath("huadan.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    store::CallRecordFile records(dir.path());
    ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    // Asking also clears the notice, so the second call returns false.
    EXPECT_TRUE(records.takeTornTail());
    EXPECT_FALSE(records.takeTornTail()) << "said once";

    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);

    const QByteArray after = fileBytes(dir.filePath("huadan.dat"));
    ASSERT_EQ(after.size(), 3 * 56);
    EXPECT_EQ(after.left(before.size()), before);
    EXPECT_EQ(after.mid(before.size(), 112 - before.size()), QByteArray(112 - before.size(), ' '));
    EXPECT_EQ(after.mid(112), kOutsideCall.toBytes());
    // The padded tear counts as a record of its own: three records, plus one.
    EXPECT_EQ(records.callRecordCount(), 4);
    // The padding has made the file a whole number of records, so the append gives no new notice.
    EXPECT_FALSE(records.takeTornTail());
}

// 1 and 55 are the shortest and longest possible tears; 27, 28 and 29 lie around half a record,
// where rounding to the nearest record would change direction.
INSTANTIATE_TEST_SUITE_P(Lengths, TornTail, ::testing::Values(1, 24, 27, 28, 29, 55),
                         [](const auto& info) { return "Torn" + std::to_string(info.param); });

struct ReplacedCase {
    const char* name;
    bool replacedByAnotherFile;  // else deleted
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const ReplacedCase& c, std::ostream* os) { *os << c.name; }

class ReplacedFile : public ::testing::TestWithParam<ReplacedCase> {};

// On POSIX systems a file that is open stays reachable through its descriptor after its name is
// removed or given to another file. Records written through the old descriptor would then vanish
// from the path, so append must follow the path instead.
TEST_P(ReplacedFile, RecordsGoToTheFileNowAtThePathAndItIsSaidOnce) {
    QTemporaryDir dir;
    store::CallRecordFile records(dir.path());
    ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
    const QString path = dir.filePath("huadan.dat");
    // Stays empty in the deletion case: the new file starts with the next record, and the one
    // appended before the deletion is not written again.
    QByteArray expected;
    if (GetParam().replacedByAnotherFile) {
        // As an editor or a restore would do it: a new file renamed over the old name.
        const QString other = dir.filePath("other.dat");
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        expected = QByteArray(56, 'o');
        f.write(expected);
        // Closing flushes the buffered bytes, so the file is complete before it takes over the
        // name.
        f.close();
        // The C function replaces an existing target, whereas QFile::rename refuses when the new
        // name is taken.
        ASSERT_EQ(::rename(qPrintable(other), qPrintable(path)), 0);
    } else {
        ASSERT_TRUE(QFile::remove(path));
    }

    store::CallRecord second = kOutsideCall;
    second.calling = QStringLiteral("8012");
    ASSERT_EQ(records.append(second), store::StoreStatus::Ok);
    // A second append after the same replacement has to continue in the new file and not start
    // over.
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);

    EXPECT_EQ(fileBytes(path), expected + second.toBytes() + kOutsideCall.toBytes());
    EXPECT_TRUE(records.takeFileReplaced());
    EXPECT_FALSE(records.takeFileReplaced());
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacedFile,
                         ::testing::Values(ReplacedCase{"Deleted", false},
                                           ReplacedCase{"ReplacedByAnother", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CallRecordFilePending, RecordsSavedAtExitAreAppendedInOrderByTheNextStart) {
    QTemporaryDir dir;
    store::CallRecord first = kOutsideCall;
    first.calling = QStringLiteral("8001");
    store::CallRecord second = kOutsideCall;
    second.calling = QStringLiteral("8002");
    const QByteArray onDisk = kOutsideCall.toBytes();
    {
        store::CallRecordFile records(dir.path());
        ASSERT_EQ(records.open(), store::StoreStatus::Ok);
        ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
        // Closing lets the next append meet the directory at the path; the same object goes on
        // being used.
        records.close();
        // huadan.dat cannot take records: a directory stands where the file was.
        ASSERT_TRUE(QFile::rename(dir.filePath("huadan.dat"), dir.filePath("aside.dat")));
        ASSERT_TRUE(QDir(dir.path()).mkdir("huadan.dat"));
        EXPECT_NE(records.append(first), store::StoreStatus::Ok);
        EXPECT_NE(records.append(second), store::StoreStatus::Ok);
        ASSERT_EQ(records.pendingCount(), 2);

        ASSERT_EQ(records.savePendingTo(records.pendingPath()), store::StoreStatus::Ok);
        // A successful save empties the queue, so the records are now held by huadan.pending
        // alone.
        EXPECT_EQ(records.pendingCount(), 0);
    }
    // The pending file is plain 56-byte records in queue order, without a header.
    EXPECT_EQ(fileBytes(dir.filePath("huadan.pending")), first.toBytes() + second.toBytes());

    ASSERT_TRUE(QDir(dir.path()).rmdir("huadan.dat"));
    ASSERT_TRUE(QFile::rename(dir.filePath("aside.dat"), dir.filePath("huadan.dat")));
    store::CallRecordFile next(dir.path());
    ASSERT_EQ(next.open(), store::StoreStatus::Ok);

    // Only records taken over from huadan.pending are counted, not the one already in huadan.dat.
    EXPECT_EQ(next.recoveredPendingCount(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath("huadan.pending")));
    EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")), onDisk + first.toBytes() + second.toBytes());
    EXPECT_EQ(next.callRecordCount(), 4);
}

// Being unable to take over the pending records does not make open fail. The pending file must
// stay untouched, as it is the only copy of those records.
TEST(CallRecordFilePending, StaysWhenHuadanDatCannotTakeItYet) {
    QTemporaryDir dir;
    {
        QFile pending(dir.filePath("huadan.pending"));
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write(kOutsideCall.toBytes());
    }
    store::CallRecordFile records(dir.path());
    {
        FileSizeLimit full(10);  // no room for even one record
        ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    }
    EXPECT_EQ(records.recoveredPendingCount(), 0);
    EXPECT_EQ(fileBytes(dir.filePath("huadan.pending")), kOutsideCall.toBytes());
    // Bytes of a record that did fit under the limit must not remain either.
    EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")), QByteArray());
}

TEST(CallRecordFilePending, SavingOnAFullDiskKeepsTheQueueAndLeavesNoHalfRecord) {
    QTemporaryDir dir;
    store::CallRecordFile records(dir.path());
    ASSERT_EQ(records.open(), store::StoreStatus::Ok);
    // The first record ends at byte 56; the second would end at 112, so it and the third are
    // queued.
    FileSizeLimit full(60);  // one record fits, the next does not
    ASSERT_EQ(records.append(kOutsideCall), store::StoreStatus::Ok);
    EXPECT_NE(records.append(kOutsideCall), store::StoreStatus::Ok);
    EXPECT_NE(records.append(kOutsideCall), store::StoreStatus::Ok);
    ASSERT_EQ(records.pendingCount(), 2);

    // Saving is all or nothing: the first queued record would fit in 60 bytes, but both need 112,
    // so neither is left in the file and both stay queued.
    EXPECT_NE(records.savePendingTo(records.pendingPath()), store::StoreStatus::Ok);

    EXPECT_EQ(records.pendingCount(), 2);
    EXPECT_EQ(fileBytes(records.pendingPath()), QByteArray());
}

// huadan.pending with anything but whole records that read as records: only those go in, and the
// file is kept aside under a name that says so.
TEST(CallRecordFilePending, ADamagedPendingFileIsKeptAsideAndOnlyRecordsGoIn) {
    store::CallRecord second = kOutsideCall;
    second.calling = QStringLiteral("8002");
    QByteArray garbage;
    // A fixed formula keeps the bytes the same in each run. 185 is 3 * 56 + 17, so the length is
    // wrong as well as the content.
    for (int i = 0; i < 185; ++i) garbage += char((i * 73 + 11) % 256);
    QByteArray badTime = second.toBytes();
    // Offset 16 is the year of the first time, after two fields of 8 bytes; "2024" becomes "20x4"
    // and the record keeps its length.
    badTime.replace(16, 4, "20x4");
    struct Case {
        const char* name;
        QByteArray pending;
        QByteArray appended;
    };
    // In the last two cases the bad record comes first, so reading has to go on past it to find
    // the good one.
    const Case cases[] = {
        {"185 bytes of garbage", garbage, {}},
        {"a record, then garbage", kOutsideCall.toBytes() + garbage.left(56),
         kOutsideCall.toBytes()},
        {"a record cut short", kOutsideCall.toBytes() + second.toBytes().left(30),
         kOutsideCall.toBytes()},
        {"a time that is no time", badTime + kOutsideCall.toBytes(), kOutsideCall.toBytes()},
        {"a control byte in a number",
         second.toBytes().replace(2, 1, "\x1B") + kOutsideCall.toBytes(), kOutsideCall.toBytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        {
            QFile pending(dir.filePath("huadan.pending"));
            ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
            pending.write(c.pending);
        }
        store::CallRecordFile records(dir.path());
        ASSERT_EQ(records.open(), store::StoreStatus::Ok);
        EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")), c.appended);
        EXPECT_EQ(records.recoveredPendingCount(), c.appended.size() / 56);
        EXPECT_FALSE(QFile::exists(dir.filePath("huadan.pending")));
        const QString aside = records.damagedPendingPath();
        EXPECT_TRUE(QFileInfo(aside).fileName().startsWith("huadan.pending.damaged-"));
        // The file kept aside holds all the original bytes, including records that were appended.
        EXPECT_EQ(fileBytes(aside), c.pending);
    }
}

// huadan.dat that becomes writable while the console runs: the records saved at the last exit go
// in before the record that waited meanwhile.
TEST(CallRecordFilePending, PendingRecordsGoInBeforeNewOnes) {
    QTemporaryDir dir;
    store::CallRecord older = kOutsideCall;
    older.calling = QStringLiteral("8001");
    {
        QFile pending(dir.filePath("huadan.pending"));
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write(older.toBytes());
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("huadan.dat"));  // cannot be opened at start
    store::CallRecordFile records(dir.path());
    // Since huadan.dat did not open, the older record stays in huadan.pending.
    EXPECT_NE(records.open(), store::StoreStatus::Ok);
    EXPECT_NE(records.append(kOutsideCall), store::StoreStatus::Ok);
    ASSERT_TRUE(QDir(dir.path()).rmdir("huadan.dat"));
    // One call opens huadan.dat, takes in huadan.pending and only then writes the queue. Writing
    // the queue first would put the newer call before the older one.
    ASSERT_EQ(records.retryPending(), store::StoreStatus::Ok);
    EXPECT_EQ(fileBytes(dir.filePath("huadan.dat")), older.toBytes() + kOutsideCall.toBytes());
    EXPECT_FALSE(QFile::exists(dir.filePath("huadan.pending")));
}

}  // namespace
