// screen-gallery: renders every screen of the console, over a switch that has been read, into PNG
// files for reviewing layouts and for the manual, without a switch or a display.
//   screen-gallery [DIR [WIDTHxHEIGHT]]   (default gallery/, 1024x768)
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStringList>
#include <QThread>
#include <QWidget>
#include <cstdio>

#include "journal/journal_screen.h"
#include "keyboard/keyboard_screens.h"
#include "link/port_opener.h"
#include "management/management_screens.h"
#include "monitor/line_monitor_screen.h"
#include "ports/ports_screens.h"
#include "records/records_screens.h"
#include "support/console_fixture.h"
#include "support/read_switch.h"

namespace {

const QString kShownDataDir = QStringLiteral("/home/diaodu/.local/share/dispatch-console");

QString portNumber(const switchlink::SwitchState& state, int port) {
    return state.portNumberText[port];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::installFontSubstitutions();
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    QDir().mkpath(outDir);
    const QStringList size =
        (argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("1024x768")).split('x');
    bool wide = false;
    bool high = false;
    const int width = size.value(0).toInt(&wide);
    const int height = size.value(1).toInt(&high);
    if (size.size() != 2 || !wide || !high || width < 640 || height < 480) {
        std::fprintf(stderr, "usage: screen-gallery [DIR [WIDTHxHEIGHT]]\n");
        return 2;
    }

    testing_support::ConsoleFixture console;
    testing_support::fillReadSwitch(console.state);
    const shell::Scale scale = shell::scaleForScreen(width, height);
    console.state.scaleX = scale.x;
    console.state.scaleY = scale.y;
    console.state.portStatusText = switchlink::PortOpener::usingText(1);
    console.names.writeName(0, QStringLiteral("调度室"));
    console.names.writeName(1, QStringLiteral("值班长"));
    keyboard::registerScreens(console.screens, console.context);
    management::registerScreens(console.screens, console.context);
    ports::registerScreens(console.screens, console.context);
    records::registerScreens(console.screens, console.context);
    // The journal and the line monitor, with a few events and frames of a morning.
    journal::JournalOptions journalOptions;
    journalOptions.dataDir = console.dir.path();
    journal::Journal eventJournal(journalOptions);
    eventJournal.start();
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
    eventJournal.record({now.addSecs(-60), journal::EventKind::CallShown, 0,
                         portNumber(console.state, 0), QStringLiteral("调度室"),
                         QStringLiteral("来电 80000 调度室")});
    eventJournal.record({now.addSecs(-30), journal::EventKind::CallMissed, 0,
                         portNumber(console.state, 0), QStringLiteral("调度室"),
                         QStringLiteral("01/01 09:04   80000 调度室")});
    journal::registerJournalScreen(console.screens, console.context, eventJournal);
    monitor::LineRecorder lineRecorder(console.state, console.clock);
    monitor::registerLineMonitorScreen(console.screens, console.context, lineRecorder);

    using shell::Screen;
    for (Screen screen :
         {Screen::Keyboard, Screen::MissedCalls, Screen::Overview, Screen::SettingsHub,
          Screen::CategoryEditor, Screen::NameEditor, Screen::ZoneEditor, Screen::ExtensionTest,
          Screen::CallRecords, Screen::Journal, Screen::LineMonitor}) {
        // The overview names the data directory: the picture shows where an installed console of
        // the manual's kiosk account keeps it, not this run's temporary one.
        const QString realDataDir = console.context.dataDir;
        if (screen == Screen::Overview) console.context.dataDir = kShownDataDir;
        QWidget* widget = console.screens.showScreen(screen);
        console.context.dataDir = realDataDir;
        if (!widget) continue;
        if (screen == Screen::LineMonitor) {
            for (const char* hex :
                 {"FD 00 00 00 00 FF", "F9 00 00 00 05 FF", "FA 01 00 00 00 55 45 FF"}) {
                const QByteArray f = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
                lineRecorder.frameReceived(reinterpret_cast<const std::uint8_t*>(f.constData()),
                                           static_cast<int>(f.size()), true);
            }
            lineRecorder.junkDropped(2);
            static_cast<monitor::LineMonitorScreen*>(widget)->refreshView();
        }
        // The journal screen's rows come from its worker.
        for (int i = 0; i < 20; ++i) {
            app.processEvents();
            QThread::msleep(10);
        }
        const QString file =
            QDir(outDir).filePath(shell::screenName(screen) + QStringLiteral(".png"));
        widget->grab().save(file);
        std::printf("%s\n", qPrintable(file));
    }
    // The two screens hold the journal and the recorder, which go before the console does.
    for (Screen screen : {Screen::Journal, Screen::LineMonitor})
        delete console.screens.loadedScreen(screen);
    return 0;
}
