// A main window over the real stores in a temporary directory, a fake sound player and a fixed
// clock; the serial port is chosen by the test.
#pragma once

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "link/frame_link.h"
#include "link/opfx.h"
#include "link/port_opener.h"
#include "platform/qt_serial_port.h"
#include "shell/console_effects.h"
#include "shell/main_window.h"
#include "support/fake_serial_port.h"
#include "support/fake_sound_player.h"

namespace shell_testing {

// Wires a main window to its stores, link, supervision and sound so that a GUI test can drive and
// inspect the parts through public members. With an empty dataDir the stores live in temp,
// otherwise in the directory passed in. Members are built in declaration order from earlier ones,
// so dataDir_ must stay ahead of the stores and port ahead of link. The window comes last and is
// therefore destroyed first, while the parts it was handed still exist.
class ShellWindow {
  public:
    enum class Port { Fake, Real };

    explicit ShellWindow(QString dataDir = {}, Port kind = Port::Fake)
        : dataDir_(dataDir.isEmpty() ? temp.path() : std::move(dataDir)),
          port(kind == Port::Real
                   ? std::unique_ptr<platform::SerialPort>(new platform::QtSerialPort)
                   : std::unique_ptr<platform::SerialPort>(new testing_support::FakeSerialPort)) {}

    // console.ini in the data directory.
    void setIni(const QString& key, const QString& value) {
        // The local QSettings writes its value out when it is destroyed, so the file is up to date
        // on return.
        QSettings ini(install.path(), QSettings::IniFormat);
        ini.setValue(key, value);
    }
    testing_support::FakeSerialPort* fakePort() {
        // Gives null when the fixture was built with Port::Real.
        return dynamic_cast<testing_support::FakeSerialPort*>(port.get());
    }
    // Carries out pending deleteLater calls, which would otherwise wait for an event loop.
    void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir temp;
    QString dataDir_;
    switchlink::SwitchState state;
    std::unique_ptr<platform::SerialPort> port;
    platform::FixedClock clock{QDateTime(QDate(2024, 1, 6), QTime(9, 5, 0))};
    testing_support::FakeSoundPlayer sound;
    store::InstallSettings install{dataDir_};
    store::NameFile names{dataDir_};
    store::SettingsFile settings{dataDir_};
    store::CallRecordFile callRecords{dataDir_};
    shell::CallRecorder recorder{state, callRecords};
    shell::Supervision supervision{state, sound, recorder};
    shell::ConsoleEffects effects{sound, settings, recorder, clock};
    switchlink::Opfx opfx{state, clock, effects};
    switchlink::FrameLink link{*port, opfx};
    switchlink::PortOpener portOpener{*port, install};
    shell::Display display;
    shell::MDIForm1 window{shell::MainWindowParts{
        {state, link, portOpener, names, settings, callRecords, install, sound, clock, display},
        supervision,
        dataDir_}};
};

}  // namespace shell_testing
