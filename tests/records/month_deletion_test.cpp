/*
 * Runs records::deleteMonth on a real data file in a temporary directory and compares the bytes
 * left in huadan.dat, its backup and the temporary file. The fixture writes and opens five
 * records; a test then deletes 2017-07, either through the plain file operations or through a
 * wrapper that makes one kind of operation fail or runs a hook before it. The wrapper sends its
 * operations through one shared step function, so a failure or an append can be placed at an exact
 * point of the deletion. The last tests leave deletion aside and check what opening and reading
 * make of the files found on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include <unistd.h>

#include "record_samples.h"
#include "records/month_deletion.h"

using records::DeletionStep;
using namespace records_test;

namespace {

// Records 1 to 5 start in 2017-06, 2017-07, 2017-07, 2017-08, 2017-07.
const QStringList kExampleMonths{"2017-06", "2017-07", "2017-07", "2017-08", "2017-07"};

class MonthDeletion : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        original = fileBytes(recordsOfMonths(kExampleMonths));
        ASSERT_TRUE(writeBytes(file.path(), original));
        ASSERT_EQ(file.open(), store::StoreStatus::Ok);
    }
    // Expected content after the deletion: indexes 0 and 3 are the records outside 2017-07, in
    // their old order, so 2 x 56 = 112 bytes of the original 280.
    QByteArray kept() const {
        const auto all = recordsOfMonths(kExampleMonths);
        return all[0].toBytes() + all[3].toBytes();
    }

    // dir must stay declared before file: file's initializer calls dir.path(), and members are
    // destroyed in reverse order, so the file object goes before the directory is deleted.
    QTemporaryDir dir;
    store::CallRecordFile file{dir.path()};
    records::PosixDeletionFileOps posix;
    QByteArray original;
};

TEST_F(MonthDeletion, KeepsOtherMonthsRenumberedAndOldFileAsBackup) {
    const auto result = records::deleteMonth(file, "2017", "7", posix);

    EXPECT_TRUE(result.done());
    EXPECT_EQ(result.deleted, 3);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(readBytes(file.path()), kept());
    EXPECT_EQ(readBytes(file.bakPath()), original);
    EXPECT_FALSE(QFile::exists(file.tmpPath()));
    // The count is one more than the number of records: 3 for the two kept here, 6 for the
    // untouched five in the tests below.
    EXPECT_EQ(file.callRecordCount(), 3);

    const auto next = sampleRecord("2209", "2300", "2017-09-01 08:00:00");
    // The append shows that the file object now writes to the new huadan.dat, where the record
    // becomes number 3 behind the two kept ones.
    ASSERT_EQ(file.append(next), store::StoreStatus::Ok);
    EXPECT_EQ(readBytes(file.path()), kept() + next.toBytes());
    EXPECT_EQ(file.read(3), next);
    EXPECT_EQ(readBytes(file.bakPath()), original)
        << "the backup is not a second name of the new file";
}

TEST_F(MonthDeletion, RemovesLeftoverTemporaryAndReplacesOlderBackup) {
    // The leftover is longer than the 112 bytes to be written, so writing over it without
    // truncating would leave stray bytes in the new file. The month is typed 07 here and 7
    // elsewhere, and both must select the same records.
    ASSERT_TRUE(writeBytes(file.tmpPath(), QByteArray(1000, 'x')));
    ASSERT_TRUE(writeBytes(file.bakPath(), QByteArray(56, 'b')));

    EXPECT_TRUE(records::deleteMonth(file, "2017", "07", posix).done());

    EXPECT_EQ(readBytes(file.path()), kept());
    EXPECT_EQ(readBytes(file.bakPath()), original);
    EXPECT_FALSE(QFile::exists(file.tmpPath()));
}

TEST_F(MonthDeletion, DeletingEveryRecordLeavesAnEmptyFile) {
    fillRecordFile(file, fileBytes(recordsOfMonths({"2017-07", "2017-07"})));

    EXPECT_TRUE(records::deleteMonth(file, "2017", "7", posix).done());

    EXPECT_TRUE(QFile::exists(file.path()));
    EXPECT_EQ(readBytes(file.path()), QByteArray());
    EXPECT_EQ(file.callRecordCount(), 1);
}

TEST_F(MonthDeletion, CopiesKeptRecordsByteForByteEvenWhenTheyDoNotDecode) {
    // The September record is kept, so its two altered bytes must come through as they are; a copy
    // made by decoding and encoding again could change them.
    QByteArray odd = recordsOfMonths({"2017-09"})[0].toBytes();
    odd[0] = char(0xFF);
    odd[1] = char(0x81);
    fillRecordFile(file, original + odd);

    EXPECT_TRUE(records::deleteMonth(file, "2017", "7", posix).done());

    EXPECT_EQ(readBytes(file.path()), kept() + odd);
}

// Real file system steps, one of which fails (or runs a hook first).
class FailingOps final : public records::DeletionFileOps {
  public:
    enum Op { Exists, Remove, Write, Backup, Replace, SyncDir };
    bool exists(const QString& p) override { return step(Exists) && posix.exists(p); }
    bool remove(const QString& p) override { return step(Remove) && posix.remove(p); }
    bool writeDurably(const QString& p, const QByteArray& b) override {
        return step(Write) && posix.writeDurably(p, b);
    }
    bool keepBackup(const QString& f, const QString& b) override {
        return step(Backup) && posix.keepBackup(f, b);
    }
    bool replace(const QString& f, const QString& t) override {
        return step(Replace) && posix.replace(f, t);
    }
    bool syncDirectory(const QString& d) override {
        return step(SyncDir) && posix.syncDirectory(d);
    }

    std::optional<Op> failing;
    // When set, only this call (1 = the first) of the failing kind fails.
    std::optional<int> failingCall;
    std::function<void(Op)> hook;

  private:
    // Runs before the real operation, and a false result skips it, so a forced failure touches
    // nothing on disk. The hook runs first, even when the operation then fails. An empty failing
    // differs from every op, so nothing fails; without failingCall, every call of the chosen kind
    // fails. With failingCall 2 the counter goes to 1 (passes), 2 (fails), 3 (passes); calls of
    // other kinds are not counted.
    bool step(Op op) {
        if (hook) hook(op);
        if (failing != op) return true;
        return failingCall && ++calls_ != *failingCall;
    }
    int calls_ = 0;
    records::PosixDeletionFileOps posix;
};

struct FailureCase {
    const char* name;
    FailingOps::Op op;
    DeletionStep step;
    std::optional<int> call = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class DeletionFailure : public MonthDeletion, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DeletionFailure, LeavesTheFileAsItWasOpenAndCountingAndSaysSo) {
    const FailureCase& c = GetParam();
    ASSERT_TRUE(writeBytes(file.tmpPath(), "left over"));
    ASSERT_TRUE(writeBytes(file.bakPath(), "older backup"));
    FailingOps ops;
    ops.failing = c.op;
    ops.failingCall = c.call;

    const auto result = records::deleteMonth(file, "2017", "7", ops);

    EXPECT_EQ(result.failedAt, c.step);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(readBytes(file.path()), original);
    EXPECT_FALSE(QFile::exists(file.newBakPath()));
    // Only a leftover that could not be removed stays.
    EXPECT_EQ(QFile::exists(file.tmpPath()), c.op == FailingOps::Remove);
    // The five old records still count, and the append below must become number 6: after a failed
    // deletion the file object has to go on taking new calls.
    EXPECT_EQ(file.callRecordCount(), 6);
    const auto next = sampleRecord("2209", "2300", "2017-09-01 08:00:00");
    ASSERT_EQ(file.append(next), store::StoreStatus::Ok);
    EXPECT_EQ(file.read(6), next);
    // There is a backup at every moment, and it is nobody's second name.
    const QByteArray backup = readBytes(file.bakPath());
    // The backup found depends on how far the run came: failures up to its rename leave the older
    // one, later ones the original. It is checked after the append, because a backup sharing the
    // live file would have grown by 56 bytes.
    EXPECT_TRUE(backup == "older backup" || backup == original) << backup.size() << " bytes";
}

// The first Replace call renames the new backup over the older one and the second renames the new
// file over huadan.dat, so these two cases need a call number to tell them apart.
INSTANTIATE_TEST_SUITE_P(
    EachStep, DeletionFailure,
    ::testing::Values(
        FailureCase{"LeftoverNotRemoved", FailingOps::Remove, DeletionStep::ClearTemporary},
        FailureCase{"TemporaryNotWritten", FailingOps::Write, DeletionStep::WriteTemporary},
        FailureCase{"BackupNotKept", FailingOps::Backup, DeletionStep::KeepBackup},
        FailureCase{"BackupNotRenamedOverTheOlder", FailingOps::Replace,
                    DeletionStep::ReplaceBackup, 1},
        FailureCase{"BackupNotSynced", FailingOps::SyncDir, DeletionStep::SyncBackup},
        FailureCase{"RenameFails", FailingOps::Replace, DeletionStep::Replace, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthDeletion, OlderBackupThatCannotBeRemovedStopsBeforeAnythingChanges) {
    // A directory in the backup's place is what a plain unlink cannot remove, even for root.
    ASSERT_TRUE(QDir(dir.path()).mkpath("huadan.bak/inside"));

    const auto result = records::deleteMonth(file, "2017", "7", posix);

    // A file cannot be renamed onto a directory, so the deletion stops here, before huadan.dat is
    // replaced, and must clear away both the new backup and the temporary file.
    EXPECT_EQ(result.failedAt, DeletionStep::ReplaceBackup);
    EXPECT_FALSE(QFile::exists(file.newBakPath()));
    EXPECT_EQ(readBytes(file.path()), original);
    EXPECT_FALSE(QFile::exists(file.tmpPath()));
    EXPECT_EQ(file.callRecordCount(), 6);
}

TEST_F(MonthDeletion, UnreadableFileIsNeverRewritten) {
    // A directory cannot be read as a file, even by root: reading fails however the test runs.
    file.close();
    const QString moved = dir.filePath("moved.dat");
    ASSERT_TRUE(QFile::rename(file.path(), moved));
    ASSERT_TRUE(QDir(dir.path()).mkdir("huadan.dat"));

    const auto result = records::deleteMonth(file, "2017", "7", posix);

    EXPECT_EQ(result.failedAt, DeletionStep::ReadRecords);
    EXPECT_FALSE(QFile::exists(file.tmpPath()));
    EXPECT_FALSE(QFile::exists(file.bakPath()));
    EXPECT_TRUE(QFileInfo(file.path()).isDir());
}

TEST_F(MonthDeletion, RecordsAppendedDuringTheRewriteFollowTheKeptOnes) {
    // This call starts in the very month being deleted, yet it must survive because it arrives
    // while the rewrite is already running. It ends up behind the kept records, not in the backup,
    // and 2 + 1 records give a count of 4.
    const auto during = sampleRecord("2210", "2300", "2017-07-09 08:00:00");
    FailingOps ops;
    ops.hook = [&](FailingOps::Op op) {
        if (op == FailingOps::Write) file.append(during);
    };

    EXPECT_TRUE(records::deleteMonth(file, "2017", "7", ops).done());

    EXPECT_EQ(readBytes(file.path()), kept() + during.toBytes());
    EXPECT_EQ(readBytes(file.bakPath()), original);
    EXPECT_EQ(file.pendingCount(), 0);
    EXPECT_EQ(file.callRecordCount(), 4);
}

TEST_F(MonthDeletion, RecordsAppendedDuringAFailedRewriteFollowTheOldOnes) {
    const auto during = sampleRecord("2210", "2300", "2017-07-09 08:00:00");
    FailingOps ops;
    ops.failing = FailingOps::Replace;
    ops.failingCall = 2;  // the rename of the new file over huadan.dat
    // The append comes just before the backup is made and the failure only at the later rename, so
    // the call must join the old file while the backup stays at the original 280 bytes.
    ops.hook = [&](FailingOps::Op op) {
        if (op == FailingOps::Backup) file.append(during);
    };

    EXPECT_FALSE(records::deleteMonth(file, "2017", "7", ops).done());

    EXPECT_EQ(readBytes(file.path()), original + during.toBytes());
    EXPECT_EQ(readBytes(file.bakPath()), original)
        << "a backup linked to the live file becomes a copy of its own";
}

TEST(CallRecordFileStart, MakesABackupThatIsASecondNameOfTheFileACopyOfItsOwn) {
    QTemporaryDir dir;
    store::CallRecordFile file(dir.path());
    const QByteArray old = fileBytes(recordsOfMonths(kExampleMonths));
    ASSERT_TRUE(writeBytes(file.path(), old));
    // Both names now lead to one file on disk, so open has to separate them before the append
    // below, or the backup would grow too.
    ASSERT_EQ(::link(qPrintable(file.path()), qPrintable(file.bakPath())), 0);

    ASSERT_EQ(file.open(), store::StoreStatus::Ok);
    ASSERT_EQ(file.append(sampleRecord("2209", "2300", "2017-09-01 08:00:00")),
              store::StoreStatus::Ok);

    EXPECT_EQ(readBytes(file.bakPath()), old);
    EXPECT_EQ(readBytes(file.path()).size(), old.size() + 56);
}

TEST(CallRecordFileStart, TidiesWhatAnInterruptedDeletionLeft) {
    const QByteArray old = fileBytes(recordsOfMonths(kExampleMonths));
    // dat, tmp and bak say which files exist before open. The three contents differ, so the result
    // shows which one was used: the backup counts only when huadan.dat is missing, and a partial
    // temporary file is never taken as data.
    const struct {
        const char* name;
        bool dat, tmp, bak;
        QByteArray expectedDat;
    } cases[] = {
        {"LeftoverTemporaryRemoved", true, true, false, old},
        {"MissingFileRestoredFromBackup", false, true, true, QByteArray("backup records")},
        {"BackupIgnoredBesideTheFile", true, false, true, old},
        {"NothingCreatesEmpty", false, false, false, QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        store::CallRecordFile file(dir.path());
        if (c.dat) writeBytes(file.path(), old);
        if (c.tmp) writeBytes(file.tmpPath(), "partial new file");
        if (c.bak) writeBytes(file.bakPath(), "backup records");

        ASSERT_EQ(file.open(), store::StoreStatus::Ok);

        EXPECT_EQ(readBytes(file.path()), c.expectedDat);
        EXPECT_FALSE(QFile::exists(file.tmpPath()));
        if (c.bak) {
            EXPECT_EQ(readBytes(file.bakPath()), "backup records");
        }
    }
}

TEST(CallRecordFileRead, ReadsAllRecordsPastTheOld16BitLimit) {
    QTemporaryDir dir;
    store::CallRecordFile file(dir.path());
    QByteArray bytes;
    // 33000 is above 32767, the largest signed 16-bit number. Each record carries its index as
    // calling number, so one read from the wrong place shows.
    const int count = 33000;
    for (int i = 0; i < count; ++i)
        bytes += store::CallRecord{QString::number(i), "2300", "2017-07-03 10:00:00", ""}.toBytes();
    writeBytes(file.path(), bytes + "half");
    ASSERT_EQ(file.open(), store::StoreStatus::Ok);

    const auto all = file.readAll();

    // The torn last record is kept and read as a record of its own, padded.
    ASSERT_EQ(all.size(), count + 1);
    // Index 32999 is the last whole record and the four torn bytes follow at index 33000, which
    // makes 33001 records and a count of 33002.
    EXPECT_EQ(all[32999].calling.trimmed(), "32999");
    EXPECT_EQ(all[count].calling.trimmed(), "half");
    EXPECT_EQ(file.callRecordCount(), count + 2);
}

}  // namespace
