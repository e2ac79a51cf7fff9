// dispatch-console: builds the console's object graph, hands each piece what it needs and starts
// the main window.
#include <sys/stat.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "central/central_sync.h"
#include "central/room_queries.h"
#include "diagnostics/message_log.h"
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
#include "modules/lazy_sound_player.h"
#include "modules/module_loader.h"
#include "monitor/line_monitor_screen.h"
#include "monitor/line_recorder.h"
#include "platform/clock.h"
#include "platform/journald_log.h"
#include "platform/process_cpu.h"
#include "platform/qt_serial_port.h"
#include "platform/serial_lock.h"
#include "platform/sound_module.h"
#include "platform/termination_signals.h"
#include "ports/ports_screens.h"
#include "records/records_screens.h"
#include "shell/console_context.h"
#include "shell/console_effects.h"
#include "shell/main_window.h"
#include "site_check/site_check.h"
#include "startup/command_line.h"
#include "startup/locations.h"
#include "startup/qt_translations.h"
#include "startup/version.h"
#include "stats/stats_screens.h"

namespace {

const QString kApplicationName = QStringLiteral("dispatch-console");

// The program's directory before any application object exists (--help has none with a display).
QString programDirectory(const char* argv0) {
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) return QFileInfo(self.symLinkTarget()).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

QString dataDirectory(const startup::CommandLine& line, const QString& programDir) {
    startup::DataDirectoryChoice choice;
    choice.given = line.dataDir;
    choice.systemWide = startup::configuredDataDirectory(startup::kSystemConsoleIni);
    choice.programDir = programDir;
    choice.programInstalled = startup::isInstalledProgramDirectory(
        programDir, startup::installedShareDirectory(programDir));
    choice.perUserDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return startup::chooseDataDirectory(choice, startup::directoryWritable);
}

// The data directory, created when missing. One that cannot be made is reported by the main
// window; the console still runs. In a directory shared by a group, whatever the console creates
// stays writable for the other users of the group.
QString madeDataDirectory(const startup::CommandLine& line, const QString& programDir) {
    const QString dir = dataDirectory(line, programDir);
    QDir().mkpath(dir);
    if (startup::sharedByGroup(dir)) ::umask(S_IWOTH);
    return dir;
}

int setServiceCode(int argc, char** argv, const startup::CommandLine& line) {
    QCoreApplication app(argc, argv);
    store::InstallSettings install(madeDataDirectory(line, programDirectory(argv[0])));
    QTextStream in(stdin);
    QTextStream err(stderr);
    return management::runSetServiceCode(install, line.serviceCodeKind, in, err);
}

// The site as the user running this finds it, one line a check on standard output; no window.
int checkSite(int argc, char** argv, const startup::CommandLine& line) {
    QCoreApplication app(argc, argv);
    site_check::Site site;
    site.dataDir = dataDirectory(line, programDirectory(argv[0]));
    site.translationsDir = startup::qtTranslationsDirectory();
    site.hostName = QSysInfo::machineHostName();
    site.lockDirectories = platform::serialLockDirectories();
    site.soundOutputs = [](QString* error) {
        const platform::SoundModule* module =
            modules::loadModuleAs<platform::SoundModule>(platform::kSoundModuleName, error);
        return module ? module->outputDevices() : QStringList();
    };
    const QVector<site_check::Finding> findings = site_check::checkSite(site);
    QTextStream out(stdout);
    for (const site_check::Finding& finding : findings) out << site_check::lineOf(finding) << '\n';
    out << site_check::summaryOf(findings) << '\n';
    out.flush();
    return site_check::exitStatus(findings);
}

// One line for whoever installs or supports the console: where its files are and how the serial
// port opened.
void reportLocations(const QString& dataDir, const platform::FileLookup& files,
                     const QString& portStatus) {
    const QString ring = files.find(shell::Supervision::ringFile(1));
    qInfo().noquote() << QStringLiteral(
                             "dispatch-console %1: data directory %2; sounds from %3; %4")
                             .arg(startup::consoleVersion(), dataDir,
                                  ring.isEmpty() ? QStringLiteral("nowhere (no sound)")
                                                 : QFileInfo(ring).absolutePath(),
                                  portStatus);
}

// The status bar's standing message while journal.db cannot be used.
void showJournalState(shell::Supervision& supervision, bool available) {
    supervision.setCondition(QStringLiteral("journal"),
                             available ? QString() : QStringLiteral("事件记录不可用"));
}

// With [central] in console.ini, the console's history also goes to the room's server, and calls
// returned from other consoles show as returned here. Without it nothing is started and the
// server's driver is never loaded. What the room says goes to the status bar and the journal.
std::unique_ptr<central::CentralSync> joinRoom(const QString& dataDir, int keyboardNo,
                                               missed_calls::MissedCallBook& missedCalls,
                                               shell::Supervision& supervision,
                                               journal::Journal& eventJournal,
                                               const platform::Clock& clock) {
    const QString serverCondition = QStringLiteral("central");
    const QString outboxCondition = QStringLiteral("central-outbox");
    const central::CentralSettings settings =
        central::readCentralSettings(QDir(dataDir).filePath(QStringLiteral("console.ini")),
                                     keyboardNo, QSysInfo::machineHostName());
    if (!settings.enabled) return nullptr;
    // The server's words come in several lines; the journal keeps them on one.
    const auto journalRoom = [&eventJournal, &clock](const QString& text, const QString& detail) {
        eventJournal.record({clock.now(), journal::EventKind::RoomStore, journal::kNoPort, {}, {},
                             detail.isEmpty() ? text
                                              : text + QStringLiteral("：") + detail.simplified()});
    };
    if (!settings.error.isEmpty()) {
        const QString text = QStringLiteral("中心数据库设置有误：") + settings.error;
        supervision.setCondition(serverCondition, text);
        journalRoom(text, {});
        return nullptr;
    }
    central::SyncOptions options;
    options.dataDir = dataDir;
    auto room = std::make_unique<central::CentralSync>(settings, options);
    supervision.setCondition(serverCondition,
                             central::statusText(central::ServerStatus::Unreachable));
    QObject::connect(room.get(), &central::CentralSync::statusChanged, room.get(),
                     [&supervision, serverCondition, journalRoom](central::ServerStatus status,
                                                                  const QString& detail) {
                         const QString text = central::statusText(status);
                         supervision.setCondition(serverCondition, text);
                         journalRoom(text.isEmpty() ? QStringLiteral("中心数据库已连接") : text,
                                     detail);
                     });
    QObject::connect(room.get(), &central::CentralSync::outboxStateChanged, room.get(),
                     [&supervision, outboxCondition, journalRoom](central::OutboxState state,
                                                                  const QString& detail) {
                         const QString text =
                             state == central::OutboxState::Ok
                                 ? QString()
                                 : QStringLiteral("中心数据库待发记录无法保存");
                         supervision.setCondition(outboxCondition, text);
                         journalRoom(text.isEmpty() ? QStringLiteral("中心数据库待发记录又可保存")
                                                    : text,
                                     detail);
                     });
    QObject::connect(room.get(), &central::CentralSync::notice, room.get(),
                     [&supervision, &clock, journalRoom](const QString& text,
                                                         const QString& detail) {
                         supervision.notifyOnce(text, clock.now());
                         journalRoom(text, detail);
                     });
    QObject::connect(room.get(), &central::CentralSync::returnsArrived, room.get(),
                     [&missedCalls](const QVector<central::ReturnMark>& marks) {
                         central::applyReturns(missedCalls, marks);
                     });
    // Rows in journal.db (events, and the call records each journals) are read when written.
    QObject::connect(&eventJournal, &journal::Journal::written, room.get(),
                     [sync = room.get()] { sync->sourcesChanged(); });
    central::CentralSync* sync = room.get();
    missedCalls.setAddedListener(
        [sync](const missed_calls::MissedCall& call) { sync->addMissedCall(call); });
    missedCalls.setHandledListener(
        [sync](const missed_calls::MissedCall& call) { sync->addMissedReturn(call); });
    room->start(missedCalls.entries());
    return room;
}

// Runs its work once, when the window's first frame has been drawn: the first expose of the window
// paints every widget and hands the frame to the display before the event loop turns again. A
// window never exposed (hidden by another) still gets the work after a second.
class AfterFirstFrame final : public QObject {
  public:
    static void schedule(QWidget& window, std::function<void()> work) {
        new AfterFirstFrame(window, std::move(work));
    }

  private:
    AfterFirstFrame(QWidget& window, std::function<void()> work)
        : QObject(&window), work_(std::move(work)) {
        if (QWindow* handle = window.windowHandle()) handle->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { runOnce(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            window->removeEventFilter(this);
            // Queued: the expose is painted after the filters have seen it.
            QTimer::singleShot(0, this, [this] { runOnce(); });
        }
        return false;
    }

    void runOnce() {
        if (!work_) return;
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        work();
        deleteLater();
    }

    static constexpr int kLatestMs = 1000;
    std::function<void()> work_;
};

void reportReady(const QElapsedTimer& sinceStart) {
    if (qEnvironmentVariableIsEmpty("CONSOLE_READY_REPORT")) return;
    // The processor time beside the wall time: the one a loaded machine does not blur.
    std::fprintf(stderr, "ready %lld cpu %lld\n", static_cast<long long>(sinceStart.elapsed()),
                 static_cast<long long>(platform::processCpuMilliseconds()));
    std::fflush(stderr);
}

// How long the end of the program gives the room's sync to send the last rows.
constexpr int kRoomEndMs = 1500;

// *leaveAtOnce is set when a thread was left running that the program's end must not wait for.
int runConsole(int argc, char** argv, const startup::CommandLine& line,
               const QElapsedTimer& sinceStart, bool* leaveAtOnce) {
    QApplication app(argc, argv);
    app.setApplicationVersion(startup::consoleVersion());
    app.setQuitOnLastWindowClosed(false);
    QTranslator qtTexts;
    if (!startup::installQtTranslation(app, qtTexts)) {
        qWarning().noquote() << QStringLiteral(
                                    "dispatch-console: %1.qm not found in %2; Qt's dialogs speak "
                                    "English")
                                    .arg(startup::kQtTranslation,
                                         startup::qtTranslationsDirectory());
    }
    shell::installFontSubstitutions();
    shell::installConsoleStyle();
    const QString programDir = programDirectory(argv[0]);
    const QString dataDir = madeDataDirectory(line, programDir);
    const platform::FileLookup files = startup::consoleFileLookup(
        QDir::currentPath(), dataDir, startup::installedShareDirectory(programDir), programDir);

    switchlink::SwitchState state;
    platform::QtSerialPort port;
    platform::SystemClock clock;
    modules::LazySoundPlayer sound(files);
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
    journal::ConsoleWatch watch(state, names, callRecords, eventJournal);
    monitor::LineRecorder lineRecorder(state, clock);
    link.setObserver(&lineRecorder);

    // The scheme and text size chosen on the settings hub, before anything is drawn.
    shell::Display display;
    shell::loadDisplay(display, install);
    auto window = std::make_unique<shell::MDIForm1>(shell::MainWindowParts{
        {state, link, portOpener, names, settings, callRecords, install, sound, clock, display},
        supervision,
        dataDir});
    window->setFileLookup(files);
    // Before the switch has been read, the identification service code ends the program.
    window->setExitServiceCode({[&install] { return !install.identServiceCodeHash().isEmpty(); },
                                [&install](const QString& entry) {
                                    return management::serviceCodeMatches(
                                        entry, install.identServiceCodeHash());
                                }});
    effects.setMissedCallPresenter([w = window.get()] { keyboard::presentMissedCalls(*w); });
    shell::ConsoleContext context{{state, link, portOpener, names, settings, callRecords, install,
                                   sound, clock, display, eventJournal},
                                  *window,
                                  dataDir};
    missed_calls::MissedCallBook missedCalls(dataDir);
    const missed_calls::LoadResult missedLoad = missedCalls.load(clock.now());
    effects.setMissedCallRecorder([&](int port, const QString& text, bool alarm) {
        if (!missedCalls.add(port, text, clock.now(), alarm))
            supervision.notifyOnce(missed_calls::kWriteFailedText, clock.now());
    });
    std::unique_ptr<central::CentralSync> room = joinRoom(
        dataDir, settings.load().keyboardNo, missedCalls, supervision, eventJournal, clock);
    const std::unique_ptr<central::RoomQueries> roomQueries =
        room ? std::make_unique<central::RoomQueries>(room->settings()) : nullptr;
    keyboard::WaitingCallWatch waitingCalls(install.attentionWaitSeconds());
    keyboard::registerScreens(*window, context, {&missedCalls, &waitingCalls});
    management::registerScreens(*window, context);
    ports::registerScreens(*window, context);
    records::CallRecordTools recordTools;
    recordTools.room = roomQueries.get();
    records::registerScreens(*window, context, recordTools);
    stats::registerStatsScreen(*window, context, roomQueries.get());
    journal::registerJournalScreen(*window, context, eventJournal, roomQueries.get());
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
    window->setEventSafety([&eventJournal] { return eventJournal.secureForExit(); });
    QObject::connect(
        &eventJournal, &journal::Journal::pendingTaken, &eventJournal,
        [&](int events, const QString& keptAside) {
            if (events > 0)
                supervision.notifyOnce(QStringLiteral("已补写上次退出时保存的事件%1条").arg(events),
                                       clock.now());
            if (!keptAside.isEmpty())
                supervision.notifyOnce(
                    QStringLiteral("上次退出时保存的事件有无法识别的内容，原文件已另存"),
                    clock.now());
        });
    QObject::connect(window.get(), &shell::MDIForm1::exitRefused, &eventJournal, [&] {
        // What was typed is never journaled.
        eventJournal.record({clock.now(),
                             journal::EventKind::ExitRefused,
                             journal::kNoPort,
                             {},
                             {},
                             QStringLiteral("退出密码错误")});
    });
    // A logout or shutdown ends the console the way the exit password does, without asking.
    platform::TerminationSignals terminationSignals;
    bool endedBySignal = false;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::received, window.get(),
                     [&](int signalNumber) {
                         if (endedBySignal) return;
                         endedBySignal = true;
                         const shell::ExitSafety left = window->endWithoutAsking();
                         if (left.records > 0 || left.events > 0)
                             qCritical(
                                 "dispatch-console: signal %d: %d call records and %d "
                                 "journal events could not be kept and are lost",
                                 signalNumber, left.records, left.events);
                     });
    supervision.notifyOnce(missed_calls::loadMessage(missedLoad, missedCalls), clock.now());
    reportLocations(dataDir, files, state.portStatusText);
    window->showMaximized();
    window->takeInputFocus();
    // The journal's database, and the SQL driver it loads, open on its worker once the keyboard is
    // on the screen; events of the first moments wait in memory. The sound module is loaded then
    // too; the stop sound of the start plays as soon as it is.
    AfterFirstFrame::schedule(*window, [&, sinceStart] {
        reportReady(sinceStart);
        eventJournal.start();
        sound.load();
    });
    const int code = app.exec();
    // Only the exit dialog and the end of the session end the event loop.
    const journal::JournalEvent exitEvent{
        clock.now(),
        journal::EventKind::Exit,
        journal::kNoPort,
        {},
        {},
        endedBySignal ? QStringLiteral("系统退出（会话结束）") : QStringLiteral("系统退出")};
    eventJournal.record(exitEvent);
    // The screens hold the context; they go before it does.
    window.reset();
    // The exit event and the last records go to the room if the server takes them within a
    // moment; whatever it does not stays in the outbox for the next start. A sync still inside
    // the client library (connecting to a server that does not answer) is left running: the
    // program ends without waiting for it.
    if (room) {
        eventJournal.flush();
        if (!room->finish(kRoomEndMs)) {
            room.release();
            *leaveAtOnce = true;
        }
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    // From the first message on, Qt's own included: a kiosk session keeps no standard error.
    platform::JournaldLog systemJournal(diagnostics::kJournalIdentifier);
    diagnostics::MessageLog messages(systemJournal);
    messages.install();
    QCoreApplication::setApplicationName(kApplicationName);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const startup::CommandLine line = startup::parseCommandLine(arguments);
    switch (line.action) {
        case startup::CommandLine::Action::Help: {
            const QString programDir = programDirectory(argv[0]);
            std::fputs(qPrintable(startup::helpText(dataDirectory(line, programDir),
                                                    startup::installedShareDirectory(programDir))),
                       stdout);
            return 0;
        }
        case startup::CommandLine::Action::Version:
            std::printf("%s\n",
                        qPrintable(startup::versionLine(QStringLiteral("dispatch-console"))));
            return 0;
        case startup::CommandLine::Action::Error:
            std::fprintf(stderr, "dispatch-console: %s\nTry 'dispatch-console --help'.\n",
                         qPrintable(line.error));
            return 2;
        case startup::CommandLine::Action::SetServiceCode:
            return setServiceCode(argc, argv, line);
        case startup::CommandLine::Action::RoomSchema:
            std::fputs(central::roomSchemaScript().toUtf8().constData(), stdout);
            return 0;
        case startup::CommandLine::Action::Check:
            return checkSite(argc, argv, line);
        case startup::CommandLine::Action::Run:
            break;
    }
    bool leaveAtOnce = false;
    const int code = runConsole(argc, argv, line, sinceStart, &leaveAtOnce);
    if (leaveAtOnce) {
        // Everything the console keeps is on disk; only a connection attempt is still running.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    return code;
}
