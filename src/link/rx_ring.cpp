#include "rx_ring.h"

#include <algorithm>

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
    // Junk before the first start byte can never be part of a frame: drop it in one step.
    int junk = 0;
    while (junk < unread_ && !isStartByte(rxRing_[(rxRead_ + junk) % kSize])) ++junk;
    drop(junk);
    droppedJunk_ += junk;
    if (unread_ == 0) return false;

    int s = rxRead_;
    int remaining = unread_;
    int frameLength = 0;
    std::uint8_t last = 0;
    while (remaining > 0 && frameLength < kFrameBufferSize) {
        last = rxRing_[s];
        frameBuffer_[frameLength++] = last;
        s = next(s);
        --remaining;
        if (last == kEndByte) break;
    }
    if (last != kEndByte) {
        // A full ring cannot take the missing end byte: give up this start byte.
        if (unread_ == kSize) {
            drop(1);
            ++droppedJunk_;
        }
        return false;
    }

    if (handler(frameBuffer_.data(), frameLength))
        consumeUpTo(s, remaining);
    else
        drop(1);
    return true;
}

int RxRing::bytesToUsefulFrame() const {
    if (unread_ == 0) return 0;
    int fewest = in::kShortestUsefulFrame;
    // Every start byte among the unread ones may open the frame that ends first: the first one
    // may be a frame broken off by noise.
    for (int i = 0; i < unread_; ++i) {
        const std::uint8_t b = rxRing_[(rxRead_ + i) % kSize];
        const int shortest = isStartByte(b) ? in::shortestUsefulLength(b) : 0;
        if (shortest > 0) fewest = std::min(fewest, shortest - (unread_ - i));
    }
    return std::max(fewest, 1);
}

void RxRing::drop(int count) {
    rxRead_ = (rxRead_ + count) % kSize;
    unread_ -= count;
}

void RxRing::consumeUpTo(int index, int remaining) {
    rxRead_ = index;
    unread_ = remaining;
}

}  // namespace switchlink
