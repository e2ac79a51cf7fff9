// line-rate-soak SIM [SECONDS]: the simulator floods state frames back to back at 2400 baud for
// SECONDS (default 60) into the console's real link (serial port, frames applied on arrival and a
// 50 ms tick for what a flood leaves); prints frames sent, cut and lost.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>

#include "link/frame_link.h"
#include "link/opfx.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: line-rate-soak SWITCH_SIM [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;

    QProcess sim;
    sim.start(QString::fromLocal8Bit(argv[1]),
              {QStringLiteral("--heartbeat-ms"), QStringLiteral("0")});
    if (!sim.waitForStarted() || !sim.waitForReadyRead(5000)) return 1;
    const QString device =
        QString::fromLocal8Bit(sim.readLine()).trimmed().section(QStringLiteral(": "), 1);

    switchlink::SwitchState state;
    platform::SystemClock clock;
    switchlink::NoOpfxEffects effects;
    switchlink::Opfx opfx(state, clock, effects);
    platform::QtSerialPort port;
    switchlink::FrameLink link(port, opfx);
    if (port.open(device, {}) != platform::OpenResult::Opened) return 1;

    long cut = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] { link.tick(); });
    tick.start(switchlink::FrameLink::kCutIntervalMs);

    QByteArray simOutput;
    long sent = -1;
    QElapsedTimer sinceFloodEnd;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] {
        simOutput += sim.readAllStandardOutput();
        const qsizetype at = simOutput.indexOf("flood sent ");
        if (at >= 0 && sent < 0) {
            sent = simOutput.mid(at + 11).split(' ').front().toLong();
            sinceFloodEnd.start();
        }
    });
    sim.write(QByteArray("scenario flood ") + QByteArray::number(seconds) + '\n');

    // Done once the simulator has reported and everything it sent has been cut.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sent >= 0 && link.ring().isEmpty() && port.bytesAvailable() == 0) app.quit();
    });
    watch.start(200);
    QTimer::singleShot((3 * seconds + 30) * 1000, &app, &QCoreApplication::quit);
    app.exec();
    cut = static_cast<long>(link.framesCut());

    sim.write("quit\n");
    sim.waitForFinished(2000);
    std::printf(
        "seconds %d  frames sent %ld  frames cut %ld  lost %ld  drained %.1f s after the flood\n",
        seconds, sent, cut, sent - cut,
        sinceFloodEnd.isValid() ? sinceFloodEnd.elapsed() / 1000.0 : -1.0);
    return sent == cut ? 0 : 1;
}
