// What passes through the console's end of the line, for whoever watches it (the line monitor,
// counters).
#pragma once

#include <QByteArray>
#include <cstdint>

namespace switchlink {

// Called on the user-interface thread as the link works. The link calls nothing while no observer
// is set, so watching costs nothing when nobody watches.
class LinkObserver {
  public:
    virtual ~LinkObserver() = default;
    // A complete frame was cut from the ring; known tells whether its start byte and length are a
    // frame kind the console applies. The bytes are valid only during the call.
    virtual void frameReceived(const std::uint8_t* frame, int length, bool known) = 0;
    // Bytes outside any frame were dropped.
    virtual void junkDropped(int count) = 0;
    // A frame (or a piece of one) went to the serial port.
    virtual void frameSent(const QByteArray& frame) = 0;
    // Received bytes the console could not keep up with were dropped, oldest first.
    virtual void bytesOverrun(qint64 count) = 0;
};

}  // namespace switchlink
