#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "record_samples.h"

using namespace records_test;

namespace {

const QStringList kMonths{"2017-06", "2017-07", "2017-07", "2017-08", "2017-07", "2018-07"};

struct CrashOutcome {
    bool killed = false;
    int exitCode = 0;
};

CrashOutcome runHelper(const QString& dir, int killAt, bool partial) {
    QProcess helper;
    QStringList args{dir, QString::number(killAt)};
    if (partial) args << "partial";
    helper.start(RECORDS_CRASH_HELPER, args);
    helper.waitForFinished(30000);
    return {helper.exitStatus() == QProcess::CrashExit, helper.exitCode()};
}

// The process is killed before each file operation in turn (and once halfway through writing the
// new file) until a run gets to the end; after each kill a fresh start must find every record.
TEST(DeletionCrash, KilledAtAnyStepLeavesTheOldFileOrTheCompleteNewOne) {
    const auto all = recordsOfMonths(kMonths);
    const QByteArray old = fileBytes(all);
    const QByteArray kept = all[0].toBytes() + all[3].toBytes() + all[5].toBytes();
    int finishedAt = 0;
    for (int killAt = 1; killAt < 40 && finishedAt == 0; ++killAt) {
        for (bool partial : {false, true}) {
            SCOPED_TRACE(
                QString("kill at %1%2").arg(killAt).arg(partial ? " partial" : "").toStdString());
            QTemporaryDir dir;
            store::CallRecordFile file(dir.path());
            ASSERT_TRUE(writeBytes(file.path(), old));
            ASSERT_TRUE(writeBytes(file.tmpPath(), "left over"));
            ASSERT_TRUE(writeBytes(file.bakPath(), "older backup"));

            const CrashOutcome outcome = runHelper(dir.path(), killAt, partial);
            if (!outcome.killed) {
                ASSERT_EQ(outcome.exitCode, 0);
                finishedAt = killAt;
            }

            ASSERT_EQ(file.open(), store::StoreStatus::Ok);
            const QByteArray now = readBytes(file.path());
            EXPECT_TRUE(now == old || now == kept) << now.size() << " bytes";
            EXPECT_FALSE(QFile::exists(file.tmpPath()));
            if (now == kept) {
                EXPECT_EQ(readBytes(file.bakPath()), old);
            }
            // A backup exists at every moment: the older one until the new one replaces it.
            const QByteArray backup = readBytes(file.bakPath());
            EXPECT_TRUE(backup == "older backup" || backup == old) << backup.size() << " bytes";
            if (!outcome.killed) {
                EXPECT_EQ(now, kept);
            }
            EXPECT_EQ(file.callRecordCount(), now.size() / 56 + 1);
        }
    }
    EXPECT_GT(finishedAt, 5) << "the helper should pass through several steps before finishing";
}

// The old way of renaming huadan.dat away first left a moment without it; a start then finds
// only the backup and must bring it back whole.
TEST(DeletionCrash, StartWithOnlyTheBackupRestoresIt) {
    QTemporaryDir dir;
    store::CallRecordFile file(dir.path());
    const QByteArray old = fileBytes(recordsOfMonths(kMonths));
    ASSERT_TRUE(writeBytes(file.bakPath(), old));
    ASSERT_TRUE(writeBytes(file.tmpPath(), old.left(100)));

    ASSERT_EQ(file.open(), store::StoreStatus::Ok);

    EXPECT_EQ(readBytes(file.path()), old);
    EXPECT_EQ(readBytes(file.bakPath()), old);
    EXPECT_FALSE(QFile::exists(file.tmpPath()));
    EXPECT_EQ(file.callRecordCount(), 7);
}

}  // namespace
