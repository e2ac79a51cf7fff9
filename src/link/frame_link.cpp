#include "frame_link.h"

namespace switchlink {

FrameLink::FrameLink(platform::SerialPort& port, Opfx& opfx, QObject* parent)
    : QObject(parent), port_(port), opfx_(opfx) {
    connect(&port_, &platform::SerialPort::bytesReceived, this, &FrameLink::receive);
}

void FrameLink::receive() { drain(); }

bool FrameLink::tick() { return drain(); }

bool FrameLink::hasWaitingBytes() const { return port_.isOpen() && port_.bytesAvailable() > 0; }

void FrameLink::dropOverrun() {
    const qint64 excess = port_.bytesAvailable() - kBacklogLimit;
    if (excess <= 0) return;
    qint64 dropped = 0;
    while (dropped < excess) {
        const qint64 taken = port_.read(excess - dropped).size();
        if (taken == 0) break;
        dropped += taken;
    }
    overrunBytes_ += dropped;
    if (observer_) observer_->bytesOverrun(dropped);
    emit receiveOverrun(dropped);
}

int FrameLink::pullFromPort() {
    const int room = ring_.freeSpace();
    // What has arrived is counted without a system call; a read of an empty line is one, at every
    // tick of an idle day.
    if (room == 0 || !hasWaitingBytes()) return 0;
    return ring_.append(port_.read(room));
}

bool FrameLink::drain() {
    // A frame's effects may run the event loop (a message box, a sound); a receive signal arriving
    // meanwhile must not cut from under the running cut.
    if (draining_) return false;
    draining_ = true;
    if (port_.isOpen()) dropOverrun();
    const qint64 cutBefore = framesCut_;
    int budget = kDrainBudget;
    bool tookBytes = false;
    const auto handler = [this](const std::uint8_t* frame, int length) {
        const bool known = opfx_.dispatch(frame, length);
        ++framesCut_;
        if (observer_) observer_->frameReceived(frame, length, known);
        return known;
    };
    for (;;) {
        const int pulled = budget > 0 ? pullFromPort() : 0;
        budget -= pulled;
        tookBytes = tookBytes || pulled > 0;
        const int unreadBefore = ring_.unreadCount();
        const bool cut = ring_.cutFrame(handler);
        if (const int junk = ring_.takeDroppedJunk(); junk > 0 && observer_)
            observer_->junkDropped(junk);
        if (!cut && ring_.unreadCount() == unreadBefore && pulled == 0) break;
    }
    draining_ = false;
    // Bytes just taken left the start of a frame waiting: nothing can come of fewer bytes than it
    // still needs, which the port may as well gather than hand over one by one.
    if (tookBytes && port_.isOpen() && !hasWaitingBytes()) {
        if (const int needed = ring_.bytesToUsefulFrame(); needed > 0) port_.gatherFor(needed);
    }
    const bool applied = framesCut_ > cutBefore;
    if (applied) emit framesApplied();
    return applied;
}

void FrameLink::send(const QByteArray& frame) {
    port_.write(frame);
    if (observer_) observer_->frameSent(frame);
    emit frameSent(frame);
}

void FrameLink::sendPieces(const QVector<QByteArray>& pieces) {
    for (const QByteArray& piece : pieces) send(piece);
}

}  // namespace switchlink
