// dispatch-console: builds the console's object graph, hands each piece what it needs and starts
// the main window.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "journal/console_watch.h"
#include "journal/journal.h"
#include "journal/journal_screen.h"
#include "keyboard/keyboard_screens.h"
#include "keyboard/waiting_calls.h"
#include "link/frame_link.h"
#include "link/opfx.h"
#include "link/port_opener.h"
#include "management/management_screens.h"
#include "management/service_codes.h"
#include "missed_calls/missed_call_book.h"
#include "monitor/line_monitor_screen.h"
#include "monitor/line_recorder.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "platform/qt_sound_player.h"
#include "ports/ports_screens.h"
#include "records/records_screens.h"
#include "shell/console_context.h"
#include "shell/console_effects.h"
#include "shell/main_window.h"

namespace {

const char* const kUsage =
    "usage: dispatch-console [--data-dir DIR]\n"
    "       dispatch-console [--data-dir DIR] --set-service-code ident|zone   (reads the code from "
    "stdin)\n"
    "       dispatch-console --help\n"
    "\n"
    "  --data-dir DIR   where tamsor.dat, jianhao.dat, huadan.dat and console.ini live\n"
    "                   (default: the program's directory; created when missing)\n"
    "Sounds and pic.jpg are looked up in the working directory.\n"
    "Set CONSOLE_READY_REPORT=1 to print 'ready <ms>' on stderr once the keyboard is shown.\n";

struct Options {
    QString dataDir;
    QString serviceCode;
    bool help = false;
    bool bad = false;
};

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--data-dir") && hasValue) {
            options.dataDir = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--set-service-code") && hasValue) {
            options.serviceCode = QString::fromLocal8Bit(argv[++i]);
        } else if (arg.startsWith(QLatin1String("--"))) {
            options.bad = true;
        }
        // Single-dash arguments are Qt's own (-platform, -style, ...).
    }
    return options;
}

QString dataDirectory(const Options& options) {
    const QString dir =
        options.dataDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.dataDir;
    // A directory that cannot be made is reported by the main window; the console still runs.
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

int setServiceCode(int argc, char** argv, const Options& options) {
    QCoreApplication app(argc, argv);
    store::InstallSettings install(dataDirectory(options));
    QTextStream in(stdin);
    QTextStream err(stderr);
    return management::runSetServiceCode(install, options.serviceCode, in, err);
}

// The status bar's standing message while journal.db cannot be used.
void showJournalState(shell::Supervision& supervision, bool available) {
    supervision.setCondition(QStringLiteral("journal"),
                             available ? QString() : QStringLiteral("事件记录不可用"));
}

void reportReadyWhenShown(const QElapsedTimer& sinceStart) {
    if (qEnvironmentVariableIsEmpty("CONSOLE_READY_REPORT")) return;
    // Queued behind the first paint of the keyboard.
    QTimer::singleShot(0, [elapsed = sinceStart] {
        std::fprintf(stderr, "ready %lld\n", static_cast<long long>(elapsed.elapsed()));
        std::fflush(stderr);
    });
}

int runConsole(int argc, char** argv, const Options& options, const QElapsedTimer& sinceStart) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    shell::installFontSubstitutions();
    const QString dataDir = dataDirectory(options);

    switchlink::SwitchState state;
    platform::QtSerialPort port;
    platform::SystemClock clock;
    platform::QtSoundPlayer sound;
    store::InstallSettings install(dataDir);
    store::NameFile names(dataDir);
    store::SettingsFile settings(dataDir);
    store::CallRecordFile callRecords(dataDir);
    shell::CallRecorder recorder(state, callRecords);
    shell::Supervision supervision(state, sound, recorder);
    shell::ConsoleEffects effects(sound, settings, recorder, clock);
    switchlink::Opfx opfx(state, clock, effects);
    switchlink::FrameLink link(port, opfx);
    switchlink::PortOpener portOpener(port, install);
    journal::Journal eventJournal(journal::JournalOptions::fromConsoleIni(dataDir));
    eventJournal.start();
    journal::ConsoleWatch watch(state, names, callRecords, eventJournal);
    monitor::LineRecorder lineRecorder(state, clock);
    link.setObserver(&lineRecorder);

    auto window = std::make_unique<shell::MDIForm1>(shell::MainWindowParts{
        {state, link, portOpener, names, settings, callRecords, install, sound, clock},
        supervision,
        dataDir});
    // Before the switch has been read, the identification service code ends the program.
    window->setExitServiceCode({[&install] { return !install.identServiceCodeHash().isEmpty(); },
                                [&install](const QString& entry) {
                                    return management::serviceCodeMatches(
                                        entry, install.identServiceCodeHash());
                                }});
    effects.setMissedCallPresenter(
        [w = window.get()] { w->showScreen(shell::Screen::MissedCalls); });
    shell::ConsoleContext context{{state, link, portOpener, names, settings, callRecords, install,
                                   sound, clock, eventJournal},
                                  *window,
                                  dataDir};
    missed_calls::MissedCallBook missedCalls(dataDir);
    const missed_calls::LoadResult missedLoad = missedCalls.load(clock.now());
    effects.setMissedCallRecorder([&](int port, const QString& text) {
        if (!missedCalls.add(port, text, clock.now()))
            supervision.notifyOnce(missed_calls::kWriteFailedText, clock.now());
    });
    keyboard::WaitingCallWatch waitingCalls(install.attentionWaitSeconds());
    keyboard::registerScreens(*window, context, {&missedCalls, &waitingCalls});
    management::registerScreens(*window, context);
    ports::registerScreens(*window, context);
    records::registerScreens(*window, context);
    journal::registerJournalScreen(*window, context, eventJournal);
    monitor::registerLineMonitorScreen(*window, context, lineRecorder);

    window->start(app.primaryScreen()->geometry().size());
    const auto linkAlive = [&supervision] {
        return supervision.model().linkText == shell::kLinkNormalText;
    };
    watch.begin(linkAlive(), port.isOpen());
    QObject::connect(window.get(), &shell::MDIForm1::supervised, window.get(),
                     [&](const QDateTime& now) {
                         watch.tick(now, linkAlive(), port.isOpen());
                         lineRecorder.linkTick(linkAlive());
                     });
    QObject::connect(&link, &switchlink::FrameLink::frameSent, &eventJournal,
                     [&](const QByteArray& frame) { watch.frameSent(frame, clock.now()); });
    QObject::connect(&eventJournal, &journal::Journal::availabilityChanged, &eventJournal,
                     [&](bool available) { showJournalState(supervision, available); });
    if (!eventJournal.available()) showJournalState(supervision, false);
    QObject::connect(window.get(), &shell::MDIForm1::exitRefused, &eventJournal, [&] {
        // What was typed is never journaled.
        eventJournal.record({clock.now(),
                             journal::EventKind::ExitRefused,
                             journal::kNoPort,
                             {},
                             {},
                             QStringLiteral("退出密码错误")});
    });
    supervision.notifyOnce(missed_calls::loadMessage(missedLoad, missedCalls), clock.now());
    window->showMaximized();
    reportReadyWhenShown(sinceStart);
    const int code = app.exec();
    // Only the exit dialog ends the event loop.
    const journal::JournalEvent exitEvent{
        clock.now(), journal::EventKind::Exit,  journal::kNoPort, {},
        {},          QStringLiteral("系统退出")};
    eventJournal.record(exitEvent);
    // The screens hold the context; they go before it does.
    window.reset();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const Options options = parseOptions(argc, argv);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.bad) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!options.serviceCode.isEmpty()) return setServiceCode(argc, argv, options);
    return runConsole(argc, argv, options, sinceStart);
}
