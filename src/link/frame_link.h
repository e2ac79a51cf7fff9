// The console's end of the line: takes received bytes into the ring and applies every complete
// frame as soon as its bytes arrive; sends frames. While the start of a frame waits for the rest,
// the port is asked to gather the bytes still needed rather than report each one.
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
    // Bytes allowed to wait in the serial layer; beyond this the oldest are dropped. At 2400 baud
    // this is over four minutes of line, so only a source faster than the line can reach it.
    static constexpr qint64 kBacklogLimit = 64 * 1024;
    // Bytes taken from the port in one go, so that a flood never holds the screen for long; the
    // rest is taken on the next tick.
    static constexpr int kDrainBudget = 8 * 1024;

    FrameLink(platform::SerialPort& port, Opfx& opfx, QObject* parent = nullptr);

    // Takes the waiting bytes into the ring and applies every complete frame among them, in order
    // (up to kDrainBudget bytes). Runs whenever the port reports bytes.
    void receive();
    // The link tick: the same as receive(), for bytes a budgeted receive left behind. Returns
    // whether a frame was cut.
    bool tick();
    // Whether bytes a budgeted receive left still wait at the port. Bytes of an incomplete frame in
    // the ring do not count: only new bytes can complete it, and those arrive with a receive.
    bool hasWaitingBytes() const;

    // Writes a finished frame; dropped while the port is closed.
    void send(const QByteArray& frame);
    // Writes the pieces one after another, nothing else in between.
    void sendPieces(const QVector<QByteArray>& pieces);

    // Null for none; the observer must outlive the link or be unset first.
    void setObserver(LinkObserver* observer) { observer_ = observer; }

    platform::SerialPort& port() { return port_; }
    const RxRing& ring() const { return ring_; }
    // Complete frames cut since start-up (known or not).
    qint64 framesCut() const { return framesCut_; }
    // Received bytes dropped because the serial layer held more than kBacklogLimit.
    qint64 overrunBytes() const { return overrunBytes_; }

  signals:
    void frameSent(const QByteArray& frame);
    // One or more frames were applied to the state; screens refresh what they show.
    void framesApplied();
    // Received bytes were dropped, oldest first, because more waited than kBacklogLimit.
    void receiveOverrun(qint64 droppedBytes);

  private:
    bool drain();
    int pullFromPort();
    void dropOverrun();

    platform::SerialPort& port_;
    Opfx& opfx_;
    RxRing ring_;
    LinkObserver* observer_ = nullptr;
    qint64 framesCut_ = 0;
    qint64 overrunBytes_ = 0;
    bool draining_ = false;
};

}  // namespace switchlink
