// Call records written by the supervision tick: fields, the full port range, a replaced call start,
// write failures.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QDir>
#include <QFile>
#include <csignal>
#include <ostream>

#include "shell/call_recorder.h"
#include "shell/console_effects.h"
#include "shell/supervision.h"
#include "support/console_fixture.h"

namespace store {
// It has to be in namespace store, next to CallRecord, for googletest to find it by
// argument-dependent lookup.
void PrintTo(const CallRecord& r, std::ostream* os) {
    *os << '{' << r.calling.toStdString() << '|' << r.called.toStdString() << '|'
        << r.start.toStdString() << '|' << r.end.toStdString() << '}';
}
}  // namespace store

namespace {

using store::CallRecord;
using testing_support::ConsoleFixture;
using testing_support::hexBytes;

class CallRecordsTest : public ::testing::Test, public ConsoleFixture {
  protected:
    CallRecordsTest() {
        // Extension numbers are this base plus the port, so port 8 is 8008. At eight ports to a
        // slot, the trunk partners used below, 320 and 335, fall into slots 40 and 41.
        state.numberBase = 8000;
        state.slotType[1] = 17;
        state.slotType[40] = 19;
        state.slotType[41] = 23;
    }
    void tick() { supervision.tick(clock.now()); }
    void startCall(int port, int partner, const char* start = "2024-01-01 09:00:00") {
        state.callPort[port] = port;
        state.callPartner[port] = partner;
        state.callStartTime[port] = QString::fromLatin1(start);
        state.portState[port] = 5;
    }
    // Reads through a second CallRecordFile, so only records that have reached the disk count, not
    // those still pending in callRecords. The padding is trimmed to let tests compare with plain
    // text.
    QVector<CallRecord> onDisk() const {
        store::CallRecordFile reader(dir.path());
        reader.open();
        QVector<CallRecord> records = reader.readAll();
        for (CallRecord& r : records)
            r = {r.calling.trimmed(), r.called.trimmed(), r.start.trimmed(), r.end.trimmed()};
        return records;
    }

    // Members are built in order of declaration, and supervision takes the recorder in its
    // constructor, so recorder must stay first.
    shell::CallRecorder recorder{state, callRecords};
    shell::Supervision supervision{state, sound, recorder};
};

TEST_F(CallRecordsTest, EndedCallIsWrittenWithOutsideLineForTrunkPartners) {
    struct Row {
        const char* name;
        int partner;
        QString calling;
    };
    const Row rows[] = {
        {"extension", 9, "8009"}, {"loop trunk", 320, "外线"}, {"other trunk", 335, "外线"}};
    int port = 8;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        startCall(port, row.partner);
        // This tick sees the call under way in state 5 and must not end it. The next one finds
        // state 0 and writes the record, with the clock's 09:05:00 as the end.
        tick();
        state.portState[port] = 0;
        tick();
        EXPECT_TRUE(state.callStartTime[port].isEmpty());
        const CallRecord expected{row.calling, QString::number(8000 + port), "2024-01-01 09:00:00",
                                  "2024-01-01 09:05:00"};
        // Ports 8, 9 and 10 belong to indexes 0, 1 and 2. value() gives an empty record if the
        // index is not there, so a missing write shows as a mismatch and does not crash.
        EXPECT_EQ(onDisk().value(port - 8), expected);
        ++port;
    }
    // The count runs one ahead of the records in the file: 3 written give 4.
    EXPECT_EQ(callRecords.callRecordCount(), 4);
}

TEST_F(CallRecordsTest, OnlyStateCodesZeroAndSixEndACall) {
    for (int code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        startCall(20, 21);
        state.portState[20] = 0x80 | code;  // the flag bits do not count
        tick();
        const bool ended = code == 0 || code == 6;
        EXPECT_EQ(state.callStartTime[20].isEmpty(), ended);
        // Calls that did not end are cleared by hand so that they cannot carry over into the next
        // round. That leaves exactly two records, for codes 0 and 6.
        state.callStartTime[20].clear();
    }
    EXPECT_EQ(onDisk().size(), 2);
}

TEST_F(CallRecordsTest, PortsAboveFourFortyEightAreRecordedToo) {
    // The four calls end in the same tick, and their records are expected in port order.
    for (int port : {448, 449, 500, 511}) startCall(port, 9);
    for (int port : {448, 449, 500, 511}) state.portState[port] = 0;
    tick();
    QStringList called;
    for (const CallRecord& r : onDisk()) called << r.called;
    EXPECT_EQ(called, (QStringList{"8448", "8449", "8500", "8511"}));
}

TEST_F(CallRecordsTest, SecondCallStartWritesTheEarlierCallEndedAtThatMoment) {
    shell::ConsoleEffects consoleEffects(sound, settings, recorder, clock);
    switchlink::Opfx dispatcher(state, clock, consoleEffects);
    auto frame = [](const char* hex) { return QByteArray(hexBytes(hex)); };
    auto dispatch = [&](const QByteArray& f) {
        dispatcher.dispatch(reinterpret_cast<const std::uint8_t*>(f.constData()),
                            static_cast<int>(f.size()));
    };
    // Call start on port 8 from port 9, then a new start on port 8 from port 10 while the first is
    // unwritten.
    dispatch(frame("FC 00 00 08 00 00 09 FF"));
    state.portState[8] = 5;
    clock.advanceSeconds(60);
    dispatch(frame("FC 00 00 08 00 01 00 FF"));
    // No tick has run yet: the second call start itself writes the first call, whose end is the
    // moment the second begins, 09:06:00.
    EXPECT_EQ(
        onDisk(),
        (QVector<CallRecord>{{"8009", "8008", "2024-01-01 09:05:00", "2024-01-01 09:06:00"}}));

    clock.advanceSeconds(30);
    state.portState[8] = 0;
    tick();
    EXPECT_EQ(onDisk().value(1),
              (CallRecord{"8010", "8008", "2024-01-01 09:06:00", "2024-01-01 09:06:30"}));
}

TEST_F(CallRecordsTest, CounterGoesPastThirtyTwoThousandSevenHundredSixtySeven) {
    // The file is closed while its size is changed from outside; opening it again makes the store
    // count its records anew.
    callRecords.close();
    {
        QFile file(callRecords.path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Makes 32767 records by size alone; their contents do not matter. The next record is
        // number 32768, one more than a signed 16-bit counter can hold.
        ASSERT_TRUE(file.resize(qint64{32767} * CallRecord::kLength));
    }
    ASSERT_EQ(callRecords.open(), store::StoreStatus::Ok);
    ASSERT_EQ(callRecords.callRecordCount(), 32768);
    startCall(8, 9);
    state.portState[8] = 0;
    tick();
    EXPECT_EQ(callRecords.callRecordCount(), 32769);
    // read() counts from 1, so the new record is the 32768th.
    EXPECT_EQ(callRecords.read(32768).called.trimmed(), QStringLiteral("8008"));
}

// Holds the process's file-size limit at the given size; raising it again ends the failure. Works
// for root too, where permission bits would not stop a write.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Writing past the limit raises SIGXFSZ, which would end the test process. With the signal
        // ignored, the write fails with an error that the store can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so lift() can raise the soft one
        // again without special rights.
        limit.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Also restores the limit when an ASSERT leaves the test early. After an explicit lift() it
    // just sets the same value again.
    ~FileSizeLimit() { lift(); }
    void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }
    bool ok() const { return ok_; }

  private:
    rlimit saved_{};
    bool ok_ = false;
};

TEST_F(CallRecordsTest, UnwritableRecordIsKeptRetriedInOrderAndWarnedAbout) {
    startCall(8, 9);
    state.portState[8] = 0;
    tick();
    ASSERT_EQ(onDisk().size(), 1);
    ASSERT_TRUE(supervision.model().warningText.isEmpty());

    // The file already holds one record, so a limit of one record's length leaves no room for
    // another byte. The first call must therefore be written before this line.
    FileSizeLimit limit(CallRecord::kLength);
    ASSERT_TRUE(limit.ok());
    startCall(16, 9, "2024-01-01 09:01:00");
    state.portState[16] = 0;
    tick();
    startCall(17, 9, "2024-01-01 09:02:00");
    state.portState[17] = 0;
    tick();
    // Really failing: nothing new reached the file.
    ASSERT_EQ(onDisk().size(), 1);
    EXPECT_EQ(callRecords.pendingCount(), 2);
    // The call is cleared from the state although its write failed, because the pending queue now
    // holds the record.
    EXPECT_TRUE(state.callStartTime[16].isEmpty());
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("话单写入失败"));
    // A tick without a newly ended call must keep the warning while records are still pending.
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("话单写入失败"));

    limit.lift();
    // One tick writes both kept records, in the order in which the calls ended.
    tick();
    QStringList called;
    for (const CallRecord& r : onDisk()) called << r.called;
    EXPECT_EQ(called, (QStringList{"8008", "8016", "8017"}));
    EXPECT_TRUE(supervision.model().warningText.isEmpty());
}

TEST_F(CallRecordsTest, RemovedRecordFileIsCreatedAgainOnTheNextTick) {
    callRecords.close();
    ASSERT_TRUE(QFile::remove(callRecords.path()));
    // Opening a directory for writing fails even for root, so the record cannot be written.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("huadan.dat")));  // a directory in its place
    startCall(8, 9);
    state.portState[8] = 0;
    tick();
    EXPECT_EQ(supervision.model().warningText, QStringLiteral("话单写入失败"));
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("huadan.dat")));
    // No call ends in this tick; what goes into the new file is the record kept from the failed
    // write.
    tick();
    EXPECT_TRUE(supervision.model().warningText.isEmpty());
    EXPECT_EQ(onDisk().value(0).called, QStringLiteral("8008"));
}

}  // namespace
