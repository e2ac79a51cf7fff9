// The screens of the console and the host (the main window) that loads, shows and unloads them.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>

class QWidget;

namespace shell {

enum class Screen {
    Keyboard,        // kb1
    MissedCalls,     // fomf5
    Overview,        // fomf3
    SettingsHub,     // fomf7
    CategoryEditor,  // fomf8
    NameEditor,      // fomf9
    ZoneEditor,      // fomf1
    ExtensionTest,   // fomf4
    CallRecords,     // fomf6
    Journal,         // journalScreen, the event journal
    LineMonitor,     // lineMonitorScreen
    Statistics,      // huawutongji, the traffic statistics of the call records
};

// The form name of a screen ("kb1", "fomf3", ...), also its objectName.
QString screenName(Screen screen);

class ScreenHost {
  public:
    virtual ~ScreenHost() = default;
    // Loads the screen when it is not loaded, places it at the top left of the client area,
    // hides and shows it again (so its showEvent runs) and brings it to the front.
    virtual QWidget* showScreen(Screen screen) = 0;
    // Hides a loaded screen without unloading it.
    virtual void hideScreen(Screen screen) = 0;
    // Unloads (destroys) those of the screens that are loaded.
    virtual void unloadScreens(std::initializer_list<Screen> screens) = 0;
    // The loaded screen's widget, or nullptr.
    virtual QWidget* loadedScreen(Screen screen) const = 0;
    // Shows the exit password dialog (not modal); showing it again brings it forward.
    virtual void showExitDialog() = 0;
    // What the screens' windows lie on, for a control that belongs to a screen but sits beside it
    // (the quick entry in the band below the keyboard); null where screens are windows of their
    // own.
    virtual QWidget* screenGround() const { return nullptr; }
};

// Builds a screen's widget as a child of parent, the child window the host wraps it in: built in
// place, its style is worked out once rather than again when it is moved into the window.
using ScreenFactory = std::function<QWidget*(QWidget* parent)>;

class ScreenRegistry {
  public:
    virtual ~ScreenRegistry() = default;
    virtual void registerScreen(Screen screen, ScreenFactory factory) = 0;
};

}  // namespace shell
