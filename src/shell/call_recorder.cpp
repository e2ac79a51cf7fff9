/*
 * Turns calls held in the switch state into records for the call record file. A non-empty
 * callStartTime marks a port whose call is still to be recorded; recordCall clears it, so that the
 * next scan does not record the same call again.
 */
#include "call_recorder.h"

namespace shell {

using switchlink::kPortCount;

QString callRecordTime(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

store::CallRecord CallRecorder::recordFor(int port, const QDateTime& end) const {
    const int partner = state_.callPartner[port];
    // Eight ports share a slot: partners 152 to 159 fall in slot 19.
    const int partnerSlot = partner / 8;
    const bool partnerIsTrunk = partnerSlot >= 0 && partnerSlot < switchlink::kSlotTableSize &&
                                (state_.slotType[partnerSlot] == kLoopTrunkSlot ||
                                 state_.slotType[partnerSlot] == kOtherTrunkSlot);
    return {partnerIsTrunk ? kOutsideLine : QString::number(state_.numberBase + partner),
            QString::number(state_.numberBase + state_.callPort[port]), state_.callStartTime[port],
            callRecordTime(end)};
}

void CallRecorder::recordCall(int port, const QDateTime& now) {
    if (port < 0 || port >= kPortCount || state_.callStartTime[port].isEmpty()) return;
    // The file queues what it cannot write yet, so the start time can go in either case.
    file_.append(recordFor(port, now));
    state_.callStartTime[port].clear();
}

void CallRecorder::recordEndedCalls(const QDateTime& now) {
    // Runs before new records are added; a failed retry does not stop the scan.
    flushPending();
    for (int p = 0; p < kPortCount; ++p) {
        if (state_.callStartTime[p].isEmpty()) continue;
        // The code is the remainder by 16, so a port state of 22 counts as 6.
        const int code = state_.portState[p] % 16;
        if (code == 0 || code == 6) recordCall(p, now);
    }
}

bool CallRecorder::flushPending() {
    if (!hasPending()) return true;
    return file_.retryPending() == store::StoreStatus::Ok;
}

}  // namespace shell
