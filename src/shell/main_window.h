// `MDIForm1`: the main window that hosts every screen, runs the link and supervision timers and
// refuses to close.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

#include "console_context.h"
#include "cursor_blink_rest.h"
#include "exit_dialog.h"
#include "link/frame_link.h"
#include "link/port_opener.h"
#include "link/switch_state.h"
#include "platform/clock.h"
#include "platform/file_lookup.h"
#include "platform/sound_player.h"
#include "screen_host.h"
#include "screen_keys.h"
#include "store/call_record_file.h"
#include "store/install_settings.h"
#include "store/name_file.h"
#include "store/settings_file.h"
#include "supervision.h"

class QMdiArea;
class QMdiSubWindow;
class QTimer;

namespace shell {

class StatusStrip;

// What the main window works with; everything is owned by the program and outlives the window.
struct MainWindowParts : ConsoleServices {
    Supervision& supervision;
    QString dataDir;
};

class MDIForm1 final : public QMainWindow, public ScreenHost, public ScreenRegistry {
    Q_OBJECT
  public:
    static constexpr int kLinkTickMs = 50;
    static constexpr int kSupervisionTickMs = 500;
    static inline const QString kCaption = QStringLiteral(" Ver:8.0");
    static inline const QString kBackgroundPicture = QStringLiteral("pic.jpg");

    explicit MDIForm1(const MainWindowParts& parts, QWidget* parent = nullptr);
    ~MDIForm1() override;

    // Start-up on a screen of the given pixel size: scale, background, status bar, state, data
    // files, serial port, then the keyboard screen; starts the two timers.
    void start(const QSize& screenPx);
    // What the right exit password does; by default closes the port and the files and quits.
    void setEndAction(std::function<void()> end) { end_ = std::move(end); }
    // What the exit dialog accepts before the switch has reported its password.
    void setExitServiceCode(ServiceCodeCheck check) { exitServiceCode_ = std::move(check); }
    void end();
    // Raises the window and takes the keyboard input: at start and after each dialog closes,
    // since a kiosk session may have no window manager to give it (the function keys and Tab
    // answer only in the active window).
    void takeInputFocus();
    // The one way the program makes queued call records and journal events safe before it ends
    // (the exit dialog, and anything else that ends the program, goes through here): call records
    // to huadan.dat, else to huadan.pending; journal events through the hook set below, to
    // journal.db, else to journal.pending. Returns what is still only in memory.
    ExitSafety secureForExit();
    // How journal events are made safe for the end; returns how many could be kept nowhere.
    void setEventSafety(std::function<int()> secureEvents) {
        secureEvents_ = std::move(secureEvents);
    }
    // Ends without asking, as a logout or shutdown wants: queued call records and journal events
    // are made safe as the exit dialog makes them (secureForExit), then end(). Returns what could
    // be kept nowhere.
    ExitSafety endWithoutAsking();
    // Where start() looks for the background picture (by default the working directory).
    void setFileLookup(const platform::FileLookup& files) { files_ = files; }

    // The two timer ticks, callable directly. The link tick runs every 50 ms while bytes wait in
    // the ring or at the port, and pauses while there are none.
    void linkTick();
    void supervisionTick();

    // Whether start-up could open the data files for writing.
    bool filesWritable() const { return filesWritable_; }
    StatusStrip* statusStrip() const { return strip_; }
    bool linkTimerRunning() const;
    QMdiArea* clientArea() const { return area_; }

    // ScreenRegistry
    void registerScreen(Screen screen, ScreenFactory factory) override;
    // ScreenHost
    QWidget* showScreen(Screen screen) override;
    void hideScreen(Screen screen) override;
    void unloadScreens(std::initializer_list<Screen> screens) override;
    QWidget* loadedScreen(Screen screen) const override;
    void showExitDialog() override;
    QWidget* screenGround() const override;
    ExitDialog* exitDialog() const { return exitDialog_; }

  signals:
    // After each supervision tick, with the time it ran for.
    void supervised(const QDateTime& now);
    // The exit dialog turned an entry away.
    void exitRefused();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void wakeLinkTimer();
    void reportDamagedFiles();
    void openDataFiles();
    void openSerialPort();
    void placeClient();
    void showStandingConditions();
    void paintBackground();
    // A new scheme or text size: the ground behind the screens, and an exit dialog not shown is
    // made again in the new size when next asked for.
    void displayChanged();
    // After a dialog of this program has closed: the focus goes to the dialog still open, else
    // to this window.
    void returnInputFocus();
    // Whether this is Ctrl+Tab inside a screen, which the child-window area takes as "next screen".
    bool switchesScreens(QObject* watched, QEvent* event) const;
    // Enter on a focused button that would not answer it: pressed here.
    bool pressesFocusedButton(QObject* watched, QEvent* event) const;
    QMdiSubWindow* load(Screen screen);
    QWidget* placeholder(Screen screen) const;

    // The status bar, the quick entry and the exit dialog follow the display with the window (each
    // screen follows it on its own), from before they are made: a control is drawn in the scheme
    // it is made in, and a style changed before its first showing may keep the old ground.
    static bool followFrom(QWidget* window, Display& display);
    // Makes the text size of console.ini one this screen shows whole, before anything is shown.
    void keepTextSizeFitting(const Scale& scale);

    MainWindowParts parts_;
    bool displayFollowed_;
    QWidget* client_;
    QMdiArea* area_;
    StatusStrip* strip_;
    QTimer* linkTimer_;
    QTimer* supervisionTimer_;
    QPixmap background_;
    QMap<Screen, ScreenFactory> factories_;
    QMap<Screen, QPointer<QMdiSubWindow>> loaded_;
    QPointer<ExitDialog> exitDialog_;
    std::function<void()> end_;
    ServiceCodeCheck exitServiceCode_;
    std::function<int()> secureEvents_;
    bool filesWritable_ = true;
    platform::FileLookup files_;
    bool overrunReported_ = false;
    bool focusReturnQueued_ = false;
    CursorBlinkRest cursorBlink_;
    std::unique_ptr<FocusMark> focusMark_;
};

}  // namespace shell
