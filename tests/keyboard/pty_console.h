// A console below the main window whose serial line is a real device (a pseudo-terminal), for
// link-level tests.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "support/pty_pair.h"
#include "support/serial_console.h"

namespace keyboard_testing {

class PtyConsole : public testing_support::SerialConsole {
  public:
    explicit PtyConsole(const QString& device) {
        names.open();
        callRecords.open();
        opened = port.open(device, {}) == platform::OpenResult::Opened;
    }

    // Runs the event loop and the 50 ms link tick until done() holds or timeoutMs passes.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            link.tick();
        }
        return true;
    }

    bool opened = false;
};

// Loads kb1 on the console with its display timer stopped, so that a test ticks it itself; null
// when it does not load.
inline keyboard::KeyboardScreen* showStillKeyboard(PtyConsole& console) {
    keyboard::registerScreens(console.screens, console.context);
    auto* kb = qobject_cast<keyboard::KeyboardScreen*>(
        console.screens.showScreen(shell::Screen::Keyboard));
    if (kb) kb->findChild<QTimer*>(QStringLiteral("Timer1"))->stop();
    return kb;
}

// What the console wrote on the line, read on the master side until at least `count` bytes came.
inline QByteArray readFromConsole(testing_support::PtyPair& pty, int count, int timeoutMs = 3000) {
    QByteArray bytes;
    QElapsedTimer timer;
    timer.start();
    while (bytes.size() < count && timer.elapsed() < timeoutMs) {
        // The port writes from the event loop; give it a turn, then collect what arrived.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        bytes += pty.receive(5);
    }
    return bytes;
}

}  // namespace keyboard_testing
