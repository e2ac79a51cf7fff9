// Receive ring of 128 bytes and the frame cutter that takes one frame at a time out of it.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>
#include <functional>

namespace switchlink {

class RxRing {
  public:
    static constexpr int kSize = 128;
    static constexpr int kFrameBufferSize = 129;

    // Bytes the ring can take without overwriting unread ones.
    int freeSpace() const;
    // Appends as many bytes as fit and returns how many were taken; unread bytes are never
    // overwritten.
    int append(const char* data, int count);
    int append(const QByteArray& bytes) {
        return append(bytes.constData(), static_cast<int>(bytes.size()));
    }
    // Empty only when nothing is unread: a full ring has its read and write positions equal too.
    bool isEmpty() const { return unread_ == 0; }
    int unreadCount() const { return unread_; }

    // Receives one complete frame; returns whether the (start byte, length) pair is a known kind.
    using FrameHandler = std::function<bool(const std::uint8_t* frame, int length)>;

    // Cuts at most one frame. Junk before the first start byte is dropped at once; an unknown frame
    // moves the read position one slot; an incomplete frame waits for its end byte, unless the ring
    // is full, when its start byte is dropped so that the line never blocks. Returns whether a
    // complete frame was handed over.
    bool cutFrame(const FrameHandler& handler);
    // The fewest further bytes after which a frame that changes anything can be complete: 0 with
    // nothing unread, at least 1 with the start of a frame waiting. Until then nothing can be cut
    // that would change anything (an unfinished frame cut short by an early end byte changes
    // nothing, and a frame starting with the next byte is no shorter than the shortest kind).
    int bytesToUsefulFrame() const;
    // Bytes dropped as junk (including start bytes of frames that could never end) since the last
    // call.
    int takeDroppedJunk() {
        const int dropped = droppedJunk_;
        droppedJunk_ = 0;
        return dropped;
    }

    int readIndex() const { return rxRead_; }
    int writeIndex() const { return rxWrite_; }

  private:
    void consumeUpTo(int index, int remaining);
    void drop(int count);
    static int next(int i) { return i + 1 == kSize ? 0 : i + 1; }

    std::array<std::uint8_t, kSize> rxRing_{};
    int rxWrite_ = 0;
    int rxRead_ = 0;
    // Ring indexes alone cannot tell a full ring from an empty one, so the count of unread bytes is
    // kept.
    int unread_ = 0;
    int droppedJunk_ = 0;
    std::array<std::uint8_t, kFrameBufferSize> frameBuffer_{};
};

}  // namespace switchlink
