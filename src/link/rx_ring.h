// Receive ring of 128 bytes and the frame cutter that takes at most one frame out of it per tick.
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
    bool isEmpty() const { return rxRead_ == rxWrite_; }

    // Receives one complete frame; returns whether the (start byte, length) pair is a known kind.
    using FrameHandler = std::function<bool(const std::uint8_t* frame, int length)>;

    // Cuts at most one frame. Junk before a start byte is consumed with the next known frame; an
    // unknown frame moves the read position one slot; an incomplete frame waits for its end byte.
    // Returns whether a complete frame was handed over.
    bool cutFrame(const FrameHandler& handler);

    int readIndex() const { return rxRead_; }
    int writeIndex() const { return rxWrite_; }

  private:
    void consumeUpTo(int index, int remaining);
    static int next(int i) { return i + 1 == kSize ? 0 : i + 1; }

    std::array<std::uint8_t, kSize> rxRing_{};
    int rxWrite_ = 0;
    int rxRead_ = 0;
    // Ring indexes alone cannot tell a full ring from an empty one, so the count of unread bytes is
    // kept.
    int unread_ = 0;
    std::array<std::uint8_t, kFrameBufferSize> frameBuffer_{};
};

}  // namespace switchlink
