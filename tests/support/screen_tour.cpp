/*
 * Four tour functions build the console's screens over a filled-in switch and hand each widget to
 * the visit callback once queued events have been given time to arrive. Each tour has a
 * ConsoleFixture of its own, which prepare() fills before a screen is shown, so fixture state does
 * not carry over from one tour to the next. Screens come from a screen host after registration,
 * while dialogs and overlays are built on the stack over a parent. Objects that a screen refers to
 * are locals declared after the fixture, so such screens are deleted by hand before the function
 * returns.
 */
#include "screen_tour.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QThread>
#include <QWidget>
#include <memory>

#include "console_fixture.h"
#include "journal/journal_screen.h"
#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "keyboard/waiting_calls.h"
#include "link/port_opener.h"
#include "management/management_screens.h"
#include "missed_calls/missed_call_book.h"
#include "monitor/line_monitor_screen.h"
#include "ports/name_import_dialog.h"
#include "ports/name_transfer.h"
#include "ports/ports_screens.h"
#include "quick_entry/key_map_overlay.h"
#include "read_switch.h"
#include "records/condition_dialog.h"
#include "records/export_dialog.h"
#include "records/records_screens.h"
#include "shell/call_recorder.h"
#include "shell/exit_dialog.h"
#include "shell/main_window.h"
#include "shell/supervision.h"
#include "stats/stats_screen.h"

namespace testing_support {

namespace {

using shell::Screen;
using Visit = std::function<void(const QString&, QWidget*)>;

// Posted events and the workers' answers (the journal's rows) come in.
void settle() {
    // Twenty rounds with a 10 ms sleep give worker threads at least 200 ms of real time;
    // processEvents() alone returns as soon as the queue is empty. An answer that takes much
    // longer is not waited for. The fixture's clock does not move here.
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// For widgets built outside a screen host. show() returns at once, where a dialog's exec() would
// block the tour until somebody answered.
void show(QWidget* widget) {
    widget->show();
    settle();
}

// A console in service in the chosen look: the switch read, two names, the port opened.
void prepare(ConsoleFixture& console, const TourOptions& options) {
    console.display.setScheme(options.scheme);
    console.display.setTextSize(options.textSize);
    fillReadSwitch(console.state);
    // The scale follows the size asked for in the options, not the desktop of the machine, so the
    // same options give the same layout everywhere.
    const QSize& screen = options.screen;
    const shell::Scale scale = shell::scaleForScreen(screen.width(), screen.height());
    console.state.scaleX = scale.x;
    console.state.scaleY = scale.y;
    console.state.portStatusText = switchlink::PortOpener::usingText(1);
    console.names.writeName(0, QStringLiteral("调度室"));
    console.names.writeName(1, QStringLiteral("值班长"));
}

// Needs fillReadSwitch() to have run. Port 0 lies in slot 0 / 8 = 0, an extension board of type
// 17, so its text is numberBase + 0.
QString portNumber(const switchlink::SwitchState& state, int port) {
    return state.portNumberText[port];
}

// The screens of the gallery, in its order and as it always showed them.
void tourPlainScreens(const TourOptions& options, const Visit& visit) {
    ConsoleFixture console;
    prepare(console, options);
    keyboard::registerScreens(console.screens, console.context);
    management::registerScreens(console.screens, console.context);
    ports::registerScreens(console.screens, console.context);
    records::registerScreens(console.screens, console.context);
    // The journal and the line monitor, with a few events and frames of a morning.
    journal::JournalOptions journalOptions;
    journalOptions.dataDir = console.dir.path();
    journal::Journal eventJournal(journalOptions);
    eventJournal.start();
    // Read once, so that the offsets below share one moment. The loss at -3600 s and the return at
    // -3590 s are 10 seconds apart, as the text of the second event says.
    const QDateTime now = console.clock.now();
    eventJournal.record({now.addSecs(-3600),
                         journal::EventKind::LinkLost,
                         journal::kNoPort,
                         {},
                         {},
                         QStringLiteral("通信中断")});
    eventJournal.record({now.addSecs(-3590),
                         journal::EventKind::LinkRestored,
                         journal::kNoPort,
                         {},
                         {},
                         QStringLiteral("通信恢复，中断 10 秒")});
    // The shown and the missed call are both on port 0, whose name here is the one prepare() wrote
    // for that port; keep the two in step.
    eventJournal.record({now.addSecs(-60), journal::EventKind::CallShown, 0,
                         portNumber(console.state, 0), QStringLiteral("调度室"),
                         QStringLiteral("来电 80000 调度室")});
    eventJournal.record({now.addSecs(-30), journal::EventKind::CallMissed, 0,
                         portNumber(console.state, 0), QStringLiteral("调度室"),
                         QStringLiteral("01/01 09:04   80000 调度室")});
    journal::registerJournalScreen(console.screens, console.context, eventJournal);
    monitor::LineRecorder lineRecorder(console.state, console.clock);
    monitor::registerLineMonitorScreen(console.screens, console.context, lineRecorder);

    for (Screen screen :
         {Screen::Keyboard, Screen::MissedCalls, Screen::Overview, Screen::SettingsHub,
          Screen::CategoryEditor, Screen::NameEditor, Screen::ZoneEditor, Screen::ExtensionTest,
          Screen::CallRecords, Screen::Journal, Screen::LineMonitor}) {
        // The shown directory replaces the real one only while showScreen() runs for the overview.
        // It is put back before the null check, so that the continue cannot leave later screens
        // with a directory that is only for show.
        const QString realDataDir = console.context.dataDir;
        if (screen == Screen::Overview && !options.shownDataDir.isEmpty())
            console.context.dataDir = options.shownDataDir;
        QWidget* widget = console.screens.showScreen(screen);
        console.context.dataDir = realDataDir;
        if (!widget) continue;
        // The frames are fed in after the screen is up, so refreshView() is called to bring them
        // into view before the visit. The cast is unchecked and relies on the registration above.
        if (screen == Screen::LineMonitor) {
            for (const char* hex :
                 {"FD 00 00 00 00 FF", "F9 00 00 00 05 FF", "FA 01 00 00 00 55 45 FF"}) {
                const QByteArray f = hexBytes(hex);
                lineRecorder.frameReceived(reinterpret_cast<const std::uint8_t*>(f.constData()),
                                           static_cast<int>(f.size()), true);
            }
            lineRecorder.junkDropped(2);
            static_cast<monitor::LineMonitorScreen*>(widget)->refreshView();
        }
        settle();
        visit(shell::screenName(screen), widget);
    }
    // The two screens hold the journal and the recorder, which go before the console does.
    for (Screen screen : {Screen::Journal, Screen::LineMonitor})
        delete console.screens.loadedScreen(screen);
}

// The keyboard in service: every key state on the first page, lamps lit, an alarm and a call
// waiting too long on the call display, calls missed, returned and not.
void tourKeyboardInService(const TourOptions& options, const Visit& visit) {
    ConsoleFixture console;
    prepare(console, options);
    switchlink::SwitchState& state = console.state;
    // The twelve values go to ports 10 to 21: i = 4 puts 16 on port 14 and i = 11 puts 18 on port
    // 21. Ports 3 and 9 keep what fillReadSwitch() gave them.
    const int states[] = {0, 1, 2, 5, 16, 21, 32, 37, 96, 160, 167, 18};
    for (int i = 0; i < int(std::size(states)); ++i) state.portState[10 + i] = states[i];
    // 0x81 has bits 0 and 7 set.
    state.functionKeyLamps = 0x81;
    state.ringSwitchText = switchlink::kRingOffText;
    state.callLines[0] = {QStringLiteral("来电 8012 调度室"), switchlink::kCallLineBlue, 12};
    missed_calls::MissedCallBook book(console.dir.path());
    book.load(console.clock.now());
    const QDateTime now = console.clock.now();
    // The offsets agree with the times in the texts for a clock at 09:05: 600 s earlier is 08:55,
    // 300 s is 09:00 and 240 s is 09:01. Change them together.
    book.add(20, QStringLiteral("01/01 08:55   8020"), now.addSecs(-600));
    book.add(21, QStringLiteral("01/01 09:00   8021"), now.addSecs(-300), true);
    book.add(22, QStringLiteral("01/01 09:01   8022"), now.addSecs(-240));
    book.markHandled(2, now.addSecs(-60));
    keyboard::WaitingCallWatch waiting(1);
    // The screens get the addresses of two locals that are destroyed before the fixture, hence the
    // unloading at the end.
    keyboard::registerScreens(console.screens, console.context, {&book, &waiting});

    auto* keys =
        static_cast<keyboard::KeyboardScreen*>(console.screens.showScreen(Screen::Keyboard));
    // The call line is already set, so the wait counts from this tick.
    keys->displayTick(now);
    // A moment past the wait, in the lit half of the blink; the screen's own ticks read the
    // clock, which stays there.
    for (int ms = 1100; ms < 3000 && !keys->waitingCalls().blinkOn(); ms += 250) {
        console.clock.set(now.addMSecs(ms));
        keys->displayTick(console.clock.now());
    }
    // An alarm that has only just come, so it does not blink.
    state.callLines[1] = {QStringLiteral("报警 8013"), switchlink::kCallLineRed, 13};
    // Ticks again at the same moment: the red line comes in while the blink stays in the half
    // found above.
    keys->displayTick(console.clock.now());
    settle();
    visit(QStringLiteral("kb1-states"), keys);
    {
        // A child of the keyboard on the stack: the block ends its life before the keyboard is
        // unloaded, which would otherwise delete it a second time.
        quick_entry::KeyMapOverlay keyMap(keys);
        keyMap.placeWithin(keys->rect());
        show(&keyMap);
        visit(QStringLiteral("keyMap"), &keyMap);
    }
    QWidget* missed = console.screens.showScreen(Screen::MissedCalls);
    settle();
    visit(QStringLiteral("fomf5-states"), missed);
    console.screens.unloadScreens({Screen::MissedCalls, Screen::Keyboard});
    // processEvents() does not carry out deferred deletions when no event loop is running, so they
    // are sent by hand while the book and the watch still exist.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window around the keyboard: status bar, client area, the exit dialog.
void tourMainWindow(const TourOptions& options, const Visit& visit) {
    ConsoleFixture console;
    prepare(console, options);
    shell::CallRecorder recorder(console.state, console.callRecords);
    shell::Supervision supervision(console.state, console.sound, recorder);
    // Declared after the recorder and the supervision it works with, so it is destroyed before
    // them.
    shell::MDIForm1 window(shell::MainWindowParts{
        {console.state, console.link, console.portOpener, console.names, console.settings,
         console.callRecords, console.install, console.sound, console.clock, console.display},
        supervision,
        console.dir.path()});
    keyboard::registerScreens(window, console.context);
    window.start(options.screen);
    window.supervisionTick();
    // Fixed before the window is shown, so that the visitor sees exactly the size asked for.
    window.setFixedSize(options.screen);
    show(&window);
    visit(QStringLiteral("MDIForm1"), &window);
    window.showExitDialog();
    settle();
    visit(QStringLiteral("exitDialog"), window.exitDialog());
    window.exitDialog()->hide();
}

// The dialogs of the call record screen and the name editor, and a box of Qt's own.
void tourDialogs(const TourOptions& options, const Visit& visit) {
    ConsoleFixture console;
    prepare(console, options);
    records::registerScreens(console.screens, console.context);
    ports::registerScreens(console.screens, console.context);
    const shell::Scale scale = console.context.scale();

    QWidget* recordsScreen = console.screens.showScreen(Screen::CallRecords);
    // One dialog class serves three forms, and the form supplies the name for the visit. The
    // dialog dies at the end of each pass, so they are not stacked over the records screen.
    for (const records::ConditionDialogForm* form :
         {&records::queryDialogSpec(), &records::printDialogSpec(),
          &records::deletionDialogSpec()}) {
        records::ConditionDialog dialog(*form, scale, recordsScreen);
        dialog.setYear(QStringLiteral("2024"));
        show(&dialog);
        visit(form->name, &dialog);
    }
    {
        records::ExportDialog dialog(console.clock.now().date(), scale, recordsScreen);
        show(&dialog);
        visit(QStringLiteral("daochu"), &dialog);
    }
    {
        stats::StatsScreen statistics(console.callRecords.path(), console.clock.now().date(), scale,
                                      {}, recordsScreen);
        show(&statistics);
        visit(QStringLiteral("huawutongji"), &statistics);
    }
    {
        // Only shown, with no answer read, so no records are deleted.
        QMessageBox box(QMessageBox::Question, QStringLiteral("删除话单"),
                        QStringLiteral("确定删除2024年1月的话单吗？"),
                        QMessageBox::Yes | QMessageBox::No, recordsScreen);
        show(&box);
        visit(QStringLiteral("messageBox"), &box);
    }

    QWidget* names = console.screens.showScreen(Screen::NameEditor);
    // The rows mix plain names with a control byte in a name and a port written as +61, to give
    // the preview differing cases. The \x01 escape ends where it does because the next byte is not
    // a hex digit; a letter from a to f there would be taken into it.
    const ports::ImportPreview preview = ports::previewNameImport(
        QByteArrayLiteral("端口,号码,名称\n1,8000,总调度室\n2,8001,值班长办公室\n3,8002,\x01坏\n"
                          "+61,8003,外线\n"),
        [&console](int port) { return console.names.name(port); },
        QStringList(console.state.portNumberText.begin(), console.state.portNumberText.end()));
    // Destroyed before the preview it was given and before the fixture that holds its parent.
    ports::NameImportDialog importDialog(preview, console.context, names);
    show(&importDialog);
    visit(QStringLiteral("nameImport"), &importDialog);
}

}  // namespace

// visit is called directly on the calling thread, which must be the GUI thread with a QApplication
// already made.
void tourScreens(const TourOptions& options, const Visit& visit) {
    tourPlainScreens(options, visit);
    tourKeyboardInService(options, visit);
    tourMainWindow(options, visit);
    tourDialogs(options, visit);
}

}  // namespace testing_support
