// The console's end of the line: pulls received bytes into the ring, cuts one frame per tick, sends
// frames.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QVector>

#include "link_observer.h"
#include "opfx.h"
#include "platform/serial_port.h"
#include "rx_ring.h"

namespace switchlink {

class FrameLink : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCutIntervalMs = 50;

    FrameLink(platform::SerialPort& port, Opfx& opfx, QObject* parent = nullptr);

    // Takes waiting bytes into the ring, as many as fit; the rest stays with the port.
    void receive();
    // The 50 ms tick: cuts and dispatches at most one frame, then refills the ring.
    bool tick();

    // Writes a finished frame; dropped while the port is closed.
    void send(const QByteArray& frame);
    // Writes the pieces one after another, nothing else in between.
    void sendPieces(const QVector<QByteArray>& pieces);

    // Null for none; the observer must outlive the link or be unset first.
    void setObserver(LinkObserver* observer) { observer_ = observer; }

    platform::SerialPort& port() { return port_; }
    const RxRing& ring() const { return ring_; }

  signals:
    void frameSent(const QByteArray& frame);

  private:
    platform::SerialPort& port_;
    Opfx& opfx_;
    RxRing ring_;
    LinkObserver* observer_ = nullptr;
};

}  // namespace switchlink
