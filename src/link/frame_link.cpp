#include "frame_link.h"

namespace switchlink {

FrameLink::FrameLink(platform::SerialPort& port, Opfx& opfx, QObject* parent)
    : QObject(parent), port_(port), opfx_(opfx) {
    connect(&port_, &platform::SerialPort::bytesReceived, this, &FrameLink::receive);
}

void FrameLink::receive() {
    const int room = ring_.freeSpace();
    if (room == 0 || !port_.isOpen()) return;
    ring_.append(port_.read(room));
}

bool FrameLink::tick() {
    const bool cut = ring_.cutFrame(
        [this](const std::uint8_t* frame, int length) {
            const bool known = opfx_.dispatch(frame, length);
            if (observer_) observer_->frameReceived(frame, length, known);
            return known;
        });
    receive();
    return cut;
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
