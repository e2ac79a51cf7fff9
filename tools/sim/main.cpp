// switch-sim: plays the switch on a pseudo-terminal so that the console can be run, tested and
// learned without one.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <vector>

#include "line_end.h"
#include "room.h"
#include "script.h"
#include "simulator.h"
#include "startup/version.h"
#include "terminal_access.h"

namespace {

// Shown by --help as the description, with line breaks set by hand. The names, argument order and
// defaults here are plain text that nothing checks against the parsing, so a changed command or
// scenario must be changed here too.
QString helpText() {
    return QStringLiteral(
        "Plays the switch on a pseudo-terminal. The first line of output names the console's "
        "side:\n"
        "  console-side: /dev/pts/N\n"
        "With --consoles N (2..8) one pseudo-terminal per keyboard 1..N, one line each:\n"
        "  console-side@1: /dev/pts/N\n"
        "and the log's rx, junk, broken, tx and note lines carry the keyboard: 'rx@2 HEX'.\n"
        "Port states, heartbeats, resets and call starts go to every console; call displays and\n"
        "keyboard status to the console of their keyboard; answers to the console that asked.\n"
        "Logged lines: 'rx HEX' per frame received, 'junk HEX' for bytes outside any frame, "
        "'broken HEX'\n"
        "for a frame cut short by the next start byte, 'tx HEX' per frame sent (--verbose).\n"
        "\n"
        "Answers: the read request with 64 slot frames and the system frame; a port key with the\n"
        "port's new state (idle and in-call in turn); a function key with the keyboard status (its "
        "lamp\n"
        "toggled); test commands with test results; category, password and prefix frames change "
        "what\n"
        "the next read reports.\n"
        "\n"
        "Commands on stdin, one a line, each answered by 'ok' once fully sent (or 'error: ...'):\n"
        "  send HEX...               send these bytes as they are\n"
        "  state PORT STATE          port state frame (0xF9)\n"
        "  call-number PORT DIGITS   call display with a number (0xFA)\n"
        "  call-name PORT TEXT       call display with a name (0xFA)\n"
        "  call-start CALLED CALLING call start (0xFC)\n"
        "  duty PORT|off             keyboard status with or without a duty extension (0xFB)\n"
        "  status                    keyboard status as it stands (0xFB); call displays show only "
        "after one\n"
        "  reset                     reset notice (0xF1)\n"
        "  test PORT RESULT          test result (0xF5)\n"
        "  scenario NAME [ARGS]      run a scenario (below)\n"
        "  COMMAND@K ...             status, duty, call-number, call-name and scenario names\n"
        "                            take @K to play to keyboard K: 'scenario missed-call@2 3 "
        "8012'\n"
        "  sleep MS                  pause the command queue\n"
        "  quit                      leave once everything queued before has gone out\n"
        "\n"
        "Scenarios (--scenario NAME, or 'NAME:ARG:ARG', 'NAME@K:ARG' for keyboard K, repeatable,\n"
        "run in order after start):\n"
        "  incoming-number [PORT [DIGITS]]       status, number display, state 4 (ringing)\n"
        "  incoming-name [PORT [TEXT]]           status, name display, state 4\n"
        "  alarm-call [PORT [DIGITS]]            status, number display, state 8 (alarm)\n"
        "  missed-call [PORT [DIGITS]]           ringing, then after 3 s state 0\n"
        "  answered-call [PORT [PARTNER [SECONDS]]]  ringing, state 5, call start, after SECONDS "
        "state 0\n"
        "  duty [PORT [SECONDS]]                 duty set, cleared after SECONDS\n"
        "  reset                                 reset notice\n"
        "  test-results [FIRST [LAST]]           test results for ports FIRST..LAST (0..15)\n"
        "  flood [SECONDS]                       state frames back to back for SECONDS (5) of line "
        "time;\n"
        "                                        prints 'flood sent N frames'\n"
        "  demo                                  all of the above in a loop with pauses\n"
        "Defaults: PORT 3, DIGITS 8012, PARTNER 12, SECONDS 5.");
}

}  // namespace

// Checks the options first, then opens the lines, makes the links, prints the paths and only then
// starts the simulator. Whoever reads the first line of output can therefore rely on the terminal,
// its access rights and its links being in place. Bad options and failed set-up steps end with
// code 2; after a normal run the code is that of the event loop.
int main(int argc, char** argv) {
    // Must exist before the lines are made: their timers and socket notifiers run on its event
    // loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("switch-sim"));
    // The package of the simulator is built with the console's: one version for both.
    QCoreApplication::setApplicationVersion(startup::versionText());

    QCommandLineParser parser;
    parser.setApplicationDescription(helpText());
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption device(
        QStringLiteral("device"),
        QStringLiteral("Use this existing device instead of a new pseudo-terminal."),
        QStringLiteral("PATH"));
    const QCommandLineOption link(QStringLiteral("link"),
                                  QStringLiteral("Also make PATH a symbolic link to the console "
                                                 "side (replaces an earlier link, never a file)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption heartbeat(QStringLiteral("heartbeat-ms"),
                                       QStringLiteral("Heartbeat interval; 0 sends none."),
                                       QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption fast(QStringLiteral("fast"),
                                  QStringLiteral("Write at once instead of at the line rate."));
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Line rate for pacing, 10 bits a byte."),
                                  QStringLiteral("N"), QStringLiteral("2400"));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Log every frame sent (tx) and what each received frame meant (note)."));
    const QCommandLineOption scenario(QStringLiteral("scenario"),
                                      QStringLiteral("Run a scenario after start; repeatable."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption keyboard(
        QStringLiteral("keyboard"),
        QStringLiteral("Keyboard number of the frames the switch originates (1..8)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption odd(
        QStringLiteral("odd-categories"),
        QStringLiteral("Report some categories outside the editors' lists."));
    const QCommandLineOption consoles(
        QStringLiteral("consoles"),
        QStringLiteral("A room: one pseudo-terminal per console, keyboards 1..N (1..8)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption linkDir(
        QStringLiteral("link-dir"),
        QStringLiteral("Also make DIR/keyboardK a symbolic link to console K's side (replaces "
                       "earlier links, never a file)."),
        QStringLiteral("DIR"));
    const QCommandLineOption exitOnEof(
        QStringLiteral("exit-on-eof"),
        QStringLiteral("Quit when stdin closes (after queued commands); otherwise keep running."));
    const QCommandLineOption group(
        QStringLiteral("group"),
        QStringLiteral("Give the pseudo-terminals this group, as a serial device has (dialout), "
                       "so that consoles of its members can open them; mode 0660 unless --mode "
                       "says otherwise. Needs root or membership of the group."),
        QStringLiteral("NAME"));
    const QCommandLineOption mode(
        QStringLiteral("mode"),
        QStringLiteral("Mode of the pseudo-terminals: 0600, 0620, 0640 or 0660 (others never get "
                       "the line). The --link-dir directory is opened to their group too."),
        QStringLiteral("OCTAL"));
    parser.addOptions({device, link, heartbeat, fast, baud, verbose, scenario, keyboard, odd,
                       consoles, linkDir, exitOnEof, group, mode});
    // Ends the program itself for --help, --version and unknown options, so the code below sees
    // only options that were declared.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    // Only reports and gives the exit code; the caller has to return it. Links already made are
    // not its concern: from the link loop on, callers run removeLinks() first.
    auto fail = [&](const QString& message) {
        err << "switch-sim: " << message << '\n';
        err.flush();
        return 2;
    };

    bool ok = false;
    switchsim::SimOptions options;
    // toInt() gives 0 for text that is no number, and 0 is a valid interval meaning no heartbeats,
    // so only ok tells them apart. Each later toInt() overwrites ok, which is why it is checked
    // straight after each call.
    options.heartbeatMs = parser.value(heartbeat).toInt(&ok);
    if (!ok || options.heartbeatMs < 0)
        return fail(QStringLiteral("--heartbeat-ms wants a number of 0 or more"));
    options.keyboard = parser.value(keyboard).toInt(&ok);
    if (!ok || options.keyboard < 1 || options.keyboard > 8)
        return fail(QStringLiteral("--keyboard wants 1..8"));
    // The lower bound also keeps the rate from being 0, by which nanosecondsPerByte() would
    // divide. The range gives 33,333,333 ns a byte at 300 baud and 86,805 ns at 115200.
    options.line.baudRate = parser.value(baud).toInt(&ok);
    if (!ok || options.line.baudRate < 300 || options.line.baudRate > 115200)
        return fail(QStringLiteral("--baud wants 300..115200"));
    options.line.paced = !parser.isSet(fast);
    options.verbose = parser.isSet(verbose);
    options.exitOnEof = parser.isSet(exitOnEof);
    options.model.oddCategories = parser.isSet(odd);

    // One console is the ordinary case with its own output format and options; a room starts at
    // two. The upper limit is kMaxConsoles, but the message and help texts spell it out as 8.
    const int consoleCount = parser.value(consoles).toInt(&ok);
    if (!ok || consoleCount < 1 || consoleCount > switchsim::kMaxConsoles)
        return fail(QStringLiteral("--consoles wants 1..8"));
    const bool room = consoleCount > 1;
    // A room has keyboards 1..N only, so --consoles 3 --keyboard 4 is refused. Without a room any
    // of 1..8 is allowed.
    if (room && options.keyboard > consoleCount)
        return fail(QStringLiteral("--keyboard wants 1..%1 in a room of %1").arg(consoleCount));
    const bool useDevice = parser.isSet(device);
    // Both options name a single path, while a room has a line for each console.
    if (room && (useDevice || parser.isSet(link)))
        return fail(
            QStringLiteral("--consoles makes its own lines: use --link-dir, not --device "
                           "or --link"));

    QString accessError;
    // No value means that the options were refused, with the reason in accessError. A value may
    // still ask for nothing, which is what given() tells below.
    const std::optional<switchsim::TerminalAccess> access =
        switchsim::parseTerminalAccess(parser.value(group), parser.value(mode), &accessError);
    if (!access) return fail(accessError);
    // Access is applied through the console end that openPty() holds open, and a device opened by
    // path has none.
    if (useDevice && access->given())
        return fail(
            QStringLiteral("--group and --mode are for the simulator's own "
                           "pseudo-terminals, not for --device"));

    // A LineEnd is a QObject and cannot be copied or moved, hence the pointers. The simulator gets
    // plain pointers to the same objects, so this vector must stay declared before sim: it is then
    // destroyed after it.
    std::vector<std::unique_ptr<switchsim::LineEnd>> lines;
    for (int i = 0; i < consoleCount; ++i) {
        lines.push_back(std::make_unique<switchsim::LineEnd>(options.line));
        const QString openError =
            useDevice ? lines.back()->openDevice(parser.value(device)) : lines.back()->openPty();
        if (!openError.isEmpty()) return fail(openError);
        // Done before any path is linked or printed, so that a console of the group that reacts to
        // the path at once is not turned away.
        if (access->given()) {
            const QString grantError = lines.back()->grantAccess(*access);
            if (!grantError.isEmpty()) return fail(grantError);
        }
    }

    // Links to the console sides: (link path, console side).
    QList<QPair<QString, QString>> links;
    if (parser.isSet(link)) links.append({parser.value(link), lines.front()->consolePath()});
    if (parser.isSet(linkDir)) {
        const QDir dir(parser.value(linkDir));
        // The directory is not created here; a mistyped path ends the program instead.
        if (!dir.exists()) return fail(QStringLiteral("no directory %1").arg(dir.path()));
        if (access->group) {
            // The links are no use to the group if it cannot reach them.
            const QString openError = switchsim::openLinkDirectory(dir.absolutePath(), *access);
            if (!openError.isEmpty()) return fail(openError);
            // A closed directory further up is only worth a warning, since the terminals
            // themselves still work by their own paths. It goes to stderr, which keeps the
            // console's path the first line on stdout.
            const QStringList closed =
                switchsim::closedAncestors(dir.absolutePath(), *access->group);
            if (!closed.isEmpty())
                err << "switch-sim: warning: the group " << access->groupName
                    << " cannot pass through " << closed.join(QStringLiteral(", "))
                    << ": the links in " << dir.path() << " are out of its reach\n";
            err.flush();
        }
        for (int i = 0; i < consoleCount; ++i) {
            // In a room of 3 the links are keyboard1 to keyboard3. A single console with
            // --keyboard 5 gets keyboard5, matching the number its frames carry.
            const int keyboardNo = room ? i + 1 : options.keyboard;
            links.append({dir.filePath(QStringLiteral("keyboard%1").arg(keyboardNo)),
                          lines[i]->consolePath()});
        }
    }
    // Holds only links that this run has made, so cleaning up after a failure halfway leaves the
    // rest of the list untouched.
    QStringList made;
    auto removeLinks = [&made] {
        for (const QString& path : made) QFile::remove(path);
    };
    for (const auto& [linkPath, target] : links) {
        const QFileInfo existing(linkPath);
        // exists() follows a link, so it is false for one whose terminal has gone, as after a
        // killed run. Such a link passes this check and is removed below; a real file or directory
        // stops the program.
        if (existing.exists() && !existing.isSymLink()) {
            removeLinks();
            return fail(QStringLiteral("%1 exists and is not a link").arg(linkPath));
        }
        // Needed because QFile::link() does not replace an existing name.
        if (existing.isSymLink()) QFile::remove(linkPath);
        if (!QFile::link(target, linkPath)) {
            removeLinks();
            return fail(QStringLiteral("cannot make the link %1").arg(linkPath));
        }
        made << linkPath;
    }

    // Programs that start the simulator read these lines, so the prefixes are a fixed format:
    // "console-side@2: " followed by the path in a room, "console-side: " for a single
    // pseudo-terminal.
    if (room) {
        for (int i = 0; i < consoleCount; ++i)
            out << "console-side@" << i + 1 << ": " << lines[i]->consolePath() << '\n';
    } else {
        out << (useDevice ? "device: " : "console-side: ") << lines.front()->consolePath() << '\n';
    }
    // Without the flush the text could stay in the stream's buffer, and a parent process waiting
    // for the path would wait in vain.
    out.flush();

    std::vector<switchsim::LineEnd*> lineEnds;
    for (const auto& l : lines) lineEnds.push_back(l.get());
    switchsim::Simulator sim(lineEnds, options, out);
    // Scenarios are queued in the order given and before the simulator starts. The paths have been
    // printed by now, so a bad scenario name shows up as an exit with code 2 after the
    // console-side line.
    for (const QString& request : parser.values(scenario))
        if (!sim.queueScenario(request)) {
            removeLinks();
            return fail(QStringLiteral("bad scenario: ") + request);
        }
    // This ends app.exec() below, and with it the run, so that the links are removed on the normal
    // way out.
    QObject::connect(&sim, &switchsim::Simulator::finished, &app, &QCoreApplication::quit);
    sim.readCommandsFrom(fileno(stdin));
    sim.start();
    const int rc = app.exec();
    // The links go while the lines are still open, so they do not point at a closed terminal in
    // between. A run ended by a signal does not get here; its links stay until a later start with
    // the same paths replaces them.
    removeLinks();
    return rc;
}
