// The line monitor's trace over a real pseudo-terminal: a system information frame that arrives
// damaged (one byte too long, its end byte lost, cut short) is saved without its password bytes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "monitor/line_recorder.h"
#include "support/pty_pair.h"
#include "support/serial_console.h"

namespace {

using testing_support::hexBytes;

bool processUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadlineMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A system information frame with the password 12 34 56 in bytes 25 to 27.
QByteArray systemInfo() {
    QByteArray f(29, '\0');
    f[0] = static_cast<char>(0xF7);
    f[1] = 8;
    f[2] = 10;
    f[25] = 0x12;
    f[26] = 0x34;
    f[27] = 0x56;
    f[28] = static_cast<char>(0xFF);
    return f;
}

TEST(LineTrace, DamagedSystemInformationIsSavedWithoutThePassword) {
    testing_support::PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    testing_support::SerialLink parts;
    monitor::LineRecorder recorder(parts.state, parts.clock);
    parts.link.setObserver(&recorder);
    recorder.setCapturing(true);
    ASSERT_EQ(parts.port.open(pty.slavePath(), {}), platform::OpenResult::Opened);

    const QByteArray state = hexBytes("F9 00 01 02 05 FF");
    QByteArray tooLong = systemInfo();
    tooLong.insert(28, '\x07');
    const QByteArray endLost = systemInfo().left(28);
    const QByteArray cutShort = systemInfo().left(27) + QByteArray("\xFF", 1);
    for (const QByteArray& damaged : {tooLong, endLost + state, cutShort, systemInfo()}) {
        ASSERT_TRUE(pty.send(damaged + state));
    }
    // The clean frame at the end has come through once its state frame has.
    const auto& inCounts = recorder.counters().framesIn;
    ASSERT_TRUE(processUntil(
        [&] {
            return inCounts[static_cast<int>(monitor::InKind::SystemInfo)] >= 1 &&
                   inCounts[static_cast<int>(monitor::InKind::PortState)] >= 3;
        },
        5000));
    processUntil([] { return false; }, 200);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("trace.txt"));
    ASSERT_TRUE(monitor::saveTrace(recorder.traceText(parts.clock.now()), path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("F7 08 0A"))) << text.toStdString();
    for (const char* secret : {"12 34 56", "12 34", "34 56", " 12 **", "** 56"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << text.toStdString();
    parts.link.setObserver(nullptr);
}

}  // namespace
