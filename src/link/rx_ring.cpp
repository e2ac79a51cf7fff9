#include "rx_ring.h"

#include "protocol.h"

namespace switchlink {

int RxRing::freeSpace() const { return kSize - unread_; }

int RxRing::append(const char* data, int count) {
    const int taken = std::min(count, freeSpace());
    for (int i = 0; i < taken; ++i) {
        rxRing_[rxWrite_] = static_cast<std::uint8_t>(data[i]);
        rxWrite_ = next(rxWrite_);
    }
    unread_ += taken;
    return taken;
}

bool RxRing::cutFrame(const FrameHandler& handler) {
    if (unread_ == 0) return false;

    // Skip junk up to a start byte without consuming it yet.
    int s = rxRead_;
    int remaining = unread_;
    std::uint8_t taken = 0;
    do {
        taken = rxRing_[s];
        s = next(s);
        --remaining;
    } while (!isStartByte(taken) && remaining > 0);
    if (!isStartByte(taken)) {
        // A ring full of junk would never make room for a frame: drop the junk.
        if (unread_ == kSize) consumeUpTo(s, remaining);
        return false;
    }
    const int startIndex = s == 0 ? kSize - 1 : s - 1;
    const int remainingFromStart = remaining + 1;

    frameBuffer_[0] = taken;
    int frameLength = 1;
    std::uint8_t last = taken;
    while (remaining > 0 && frameLength < kFrameBufferSize) {
        last = rxRing_[s];
        frameBuffer_[frameLength++] = last;
        s = next(s);
        --remaining;
        if (last == kEndByte) break;
    }
    if (last != kEndByte) {
        // A full ring cannot take the missing end byte: make room by dropping the junk before the
        // start byte or, when the frame itself fills the ring, its start byte.
        if (unread_ == kSize) {
            if (startIndex != rxRead_)
                consumeUpTo(startIndex, remainingFromStart);
            else
                consumeUpTo(next(rxRead_), unread_ - 1);
        }
        return false;
    }

    if (handler(frameBuffer_.data(), frameLength)) {
        consumeUpTo(s, remaining);
    } else {
        rxRead_ = next(rxRead_);
        --unread_;
    }
    return true;
}

void RxRing::consumeUpTo(int index, int remaining) {
    rxRead_ = index;
    unread_ = remaining;
}

}  // namespace switchlink
