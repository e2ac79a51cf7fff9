// Turns ended calls of the switch state into call records and keeps unwritten records queued until
// they are on disk.
#pragma once

#include <QDateTime>

#include "link/switch_state.h"
#include "store/call_record_file.h"

namespace shell {

class CallRecorder {
  public:
    CallRecorder(switchlink::SwitchState& state, store::CallRecordFile& file)
        : state_(state), file_(file) {}

    // Writes a record for every port 0..511 whose call has ended (state code 0 or 6) and clears its
    // start time. Earlier records that could not be written go first.
    void recordEndedCalls(const QDateTime& now);
    // Writes the record of the port's call in progress as ended now, whatever its state, and clears
    // its start time; no-op when the port has no call start.
    void recordCall(int port, const QDateTime& now);
    // Retries queued records; true when nothing is left waiting.
    bool flushPending();

    // Records queued because the file could not take them.
    bool hasPending() const { return file_.pendingCount() > 0; }
    store::CallRecordFile& file() { return file_; }
    // The record the port's call would get if it ended now.
    store::CallRecord recordFor(int port, const QDateTime& end) const;

    static inline const QString kOutsideLine = QStringLiteral("外线");
    static constexpr int kLoopTrunkSlot = 19;
    static constexpr int kOtherTrunkSlot = 23;

  private:
    switchlink::SwitchState& state_;
    store::CallRecordFile& file_;
};

// "yyyy-MM-dd hh:mm:ss", the time format of call records and call starts.
QString callRecordTime(const QDateTime& when);

}  // namespace shell
