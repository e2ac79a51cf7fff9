// A whole console below the main window, in a temporary data directory, with fake port, sound and
// screen host.
#pragma once

#include <QTemporaryDir>
#include <QVector>
#include <functional>
#include <tuple>

#include "fake_screen_host.h"
#include "fake_serial_port.h"
#include "fake_sound_player.h"
#include "link/frame_link.h"
#include "link/opfx.h"
#include "link/port_opener.h"
#include "shell/console_context.h"

namespace testing_support {

// Remembers what the frame dispatcher asked of the main window.
class RecordingEffects final : public switchlink::OpfxEffects {
  public:
    void stopSound() override { ++stopSounds; }
    void missedCallAdded() override { ++missedCallsShown; }
    void numberingDigitsReceived(int a, int b, int c) override { digits.push_back({a, b, c}); }
    void callStartReplacesUnwrittenCall(int port) override { replacedCalls.push_back(port); }
    void missedCallRecorded(int port, const QString& text, bool alarm) override {
        missedAlarms.push_back(alarm);
        if (onMissedCall) onMissedCall(port, text, alarm);
    }

    int stopSounds = 0;
    int missedCallsShown = 0;
    QVector<std::tuple<int, int, int>> digits;
    QVector<int> replacedCalls;
    // Where a test keeps missed calls beyond the run, when it does.
    std::function<void(int, const QString&, bool)> onMissedCall;
    // Whether each recorded missed call was an alarm, in order.
    QVector<bool> missedAlarms;
};

// The link's pieces, from the state to the frame link, around a serial port of the test's choice.
template <class Port>
struct LinkParts {
    switchlink::SwitchState state;
    Port port;
    platform::FixedClock clock{QDateTime(QDate(2024, 1, 1), QTime(9, 5, 0))};
    RecordingEffects effects;
    switchlink::Opfx opfx{state, clock, effects};
    switchlink::FrameLink link{port, opfx};
};

// A whole console below the main window in a temporary data directory, with fake sound and screen
// host, around a serial port of the test's choice.
template <class Port>
struct ConsoleParts : LinkParts<Port> {
    QTemporaryDir dir;
    store::InstallSettings install{dir.path()};
    switchlink::PortOpener portOpener{this->port, install};
    store::NameFile names{dir.path()};
    store::SettingsFile settings{dir.path()};
    store::CallRecordFile callRecords{dir.path()};
    FakeSoundPlayer sound;
    // The scheme and text size the screens are drawn in (the standard look at 100 % unless a
    // test chooses); it outlives the screens.
    shell::Display display;
    FakeScreenHost screens;
    shell::ConsoleContext context{{this->state, this->link, portOpener, names, settings,
                                   callRecords, install, sound, this->clock, display},
                                  screens,
                                  dir.path()};
};

class ConsoleFixture : public ConsoleParts<FakeSerialPort> {
  public:
    ConsoleFixture() {
        names.open();
        callRecords.open();
        port.open(QStringLiteral("/dev/fake"), {});
    }

    // Hands one frame to the link as received bytes; true when a frame was cut from them.
    bool receiveFrame(const QByteArray& frame) {
        const qint64 before = link.framesCut();
        port.feed(frame);
        link.tick();
        return link.framesCut() > before;
    }
};

// Bytes from hex text: "F1 01 00 00 00 0D FF".
inline QByteArray hexBytes(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
inline QString hexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace testing_support
