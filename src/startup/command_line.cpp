/*
 * Turns the argument list into a CommandLine that holds one action, its values or an error text.
 * ownArguments first sets aside the words that belong to Qt, so that the parser does not reject
 * them as unknown. parseCommandLine then parses the rest and picks one action by a fixed
 * precedence. Nothing is printed and the process is not ended here; acting on the result is left
 * to the caller. helpText separately builds the usage text from the paths it is given.
 */
#include "command_line.h"

#include <QCommandLineParser>

#include "version.h"

namespace startup {

namespace {

// These names serve both the filter and the option definitions. Sharing them keeps ownArguments
// and the parser agreed on which words are options of this program.
const QString kDataDir = QStringLiteral("data-dir");
const QString kSetServiceCode = QStringLiteral("set-service-code");
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
const QString kRoomSchema = QStringLiteral("room-schema");
const QString kCheck = QStringLiteral("check");

// Options of Qt's application object that take a value, accepted with one dash or two.
const QStringList kQtValueOptions = {QStringLiteral("platform"),
                                     QStringLiteral("platformpluginpath"),
                                     QStringLiteral("platformtheme"),
                                     QStringLiteral("plugin"),
                                     QStringLiteral("qwindowgeometry"),
                                     QStringLiteral("geometry"),
                                     QStringLiteral("qwindowtitle"),
                                     QStringLiteral("title"),
                                     QStringLiteral("qwindowicon"),
                                     QStringLiteral("icon"),
                                     QStringLiteral("display"),
                                     QStringLiteral("style"),
                                     QStringLiteral("stylesheet"),
                                     QStringLiteral("session"),
                                     QStringLiteral("name"),
                                     QStringLiteral("fontengine")};
// These stand alone: only the word itself is skipped. Listed among the options with a value, they
// would swallow the word after them.
const QStringList kQtFlagOptions = {QStringLiteral("reverse"), QStringLiteral("nograb"),
                                    QStringLiteral("dograb"), QStringLiteral("sync"),
                                    QStringLiteral("widgetcount")};

// An option defined with a value in parseCommandLine must be named here too. Otherwise
// ownArguments would judge its value as a separate word, and a value such as -x would be dropped
// as one of Qt's.
bool takesValue(const QString& longName) {
    return longName == kDataDir || longName == kSetServiceCode;
}

// The arguments meant for this program: every "--name" except Qt's own, with the values of
// ours, the short help and version switches, and stray words. Single-dash words
// (-platform offscreen) and their values belong to Qt.
QStringList ownArguments(const QStringList& arguments) {
    // The parser skips the first entry as the program name, so one is put there even when the list
    // is empty. As an example, prog -platform offscreen --data-dir /srv/x --title=a becomes prog
    // --data-dir /srv/x: the first option goes with its value, the last goes as a single word.
    QStringList own{arguments.value(0)};
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // These are tested before the rule for single dashes, which would drop them as Qt's.
        if (arg == QLatin1String("-h") || arg == QLatin1String("-v") ||
            arg == QLatin1String("-?")) {
            own << arg;
            continue;
        }
        if (!arg.startsWith(QLatin1Char('-'))) {
            // No option takes this word: the console has no plain arguments.
            own << arg;
            // The stray word is kept on purpose: it reaches the parser as a positional argument,
            // and parseCommandLine reports it as an error.
            continue;
        }
        if (!arg.startsWith(QLatin1String("--"))) {
            // A Qt option's value follows it as a word of its own.
            if (kQtValueOptions.contains(arg.mid(1))) ++i;
            continue;
        }
        // The name is what stands between the dashes and the first equals sign, so --title=a=b
        // gives title.
        const QString name = arg.mid(2).section(QLatin1Char('='), 0, 0);
        if (kQtFlagOptions.contains(name)) continue;
        if (kQtValueOptions.contains(name)) {
            // With an equals sign the value is part of this word. Without one it is the next word,
            // which is skipped as well; at the end of the list the step past it just ends the
            // loop.
            if (!arg.contains(QLatin1Char('='))) ++i;
            continue;
        }
        own << arg;
        // The value is taken over unexamined, even if it starts with a dash. When the option is
        // the last word nothing is added, and the parser then reports the missing value.
        if (takesValue(name) && !arg.contains(QLatin1Char('=')) && i + 1 < arguments.size())
            own << arguments[++i];
    }
    return own;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Help and version are defined as ordinary options, so the parser merely records them and the
    // caller decides what to show.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("?"), kHelp},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), kVersion},
                                     QStringLiteral("Show the version."));
    const QCommandLineOption dataDir(kDataDir, QStringLiteral("Data directory."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption serviceCode(kSetServiceCode, QStringLiteral("Set a service code."),
                                         QStringLiteral("ident|zone"));
    const QCommandLineOption roomSchema(kRoomSchema,
                                        QStringLiteral("Print the room's schema for psql."));
    const QCommandLineOption check(kCheck, QStringLiteral("Check the site and exit."));
    parser.addOptions({help, version, dataDir, serviceCode, roomSchema, check});

    CommandLine line;
    // parse only records its result, whereas process would print a message and end the program by
    // itself on an error.
    if (!parser.parse(ownArguments(arguments))) {
        line.action = CommandLine::Action::Error;
        // Unknown options are reported ahead of other parser errors: --foo gives "unknown option
        // --foo".
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Only words with two dashes reach this parser.
            line.error = QStringLiteral("unknown option --%1").arg(unknown.first());
        } else {
            // A missing value, worded by the parser ("Missing value after '--data-dir'.").
            line.error = parser.errorText();
        }
        return line;
    }
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.error = QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]);
        return line;
    }
    // An option that was not given yields an empty string, as no defaults are defined. The kind of
    // service code is passed on as typed.
    line.dataDir = parser.value(dataDir);
    line.serviceCodeKind = parser.value(serviceCode);
    // isSet tells an empty value, as in --data-dir= with nothing after it, from an absent option,
    // which is allowed. From here the first match wins: the empty directory outranks even help,
    // and --check --version gives Version. With none of the options set, the action keeps its
    // initial value.
    if (parser.isSet(dataDir) && line.dataDir.isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.error = QStringLiteral("--data-dir needs a directory");
    } else if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
    } else if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
    } else if (parser.isSet(serviceCode)) {
        line.action = CommandLine::Action::SetServiceCode;
    } else if (parser.isSet(roomSchema)) {
        line.action = CommandLine::Action::RoomSchema;
    } else if (parser.isSet(check)) {
        line.action = CommandLine::Action::Check;
    }
    return line;
}

// The three values are filled in by one call, so a path that itself contains %3 is printed
// unchanged. Version, data directory and share directory must stay in the order of their markers.
QString helpText(const QString& dataDirInUse, const QString& shareDir) {
    return QStringLiteral(
               "usage: dispatch-console [--data-dir DIR] [Qt options such as -platform NAME]\n"
               "       dispatch-console [--data-dir DIR] --set-service-code ident|zone   "
               "(reads the code from stdin)\n"
               "       dispatch-console --room-schema | psql ...   (the room's shared store)\n"
               "       dispatch-console [--data-dir DIR] --check   (run as the operator)\n"
               "       dispatch-console --help | --version\n"
               "\n"
               "  --data-dir DIR              where tamsor.dat, jianhao.dat, huadan.dat and "
               "console.ini live\n"
               "                              (default: [paths] dataDir of "
               "/etc/dispatch-console/console.ini,\n"
               "                              else the program's directory when it is not "
               "installed\n"
               "                              and writable, else the per-user data directory; "
               "created when missing)\n"
               "  --set-service-code KIND     store the salted hash of the 11-digit code read "
               "from stdin\n"
               "  --room-schema               print the room's PostgreSQL schema as a psql script\n"
               "                              (psql -v console_role=ROLE also grants that role)\n"
               "  --check                     check this site as the user running it, one line "
               "each:\n"
               "                              data directory and files, serial ports and their "
               "locks,\n"
               "                              sound device, Qt's translations, the SQLite driver "
               "and,\n"
               "                              with [central], the room's server; marked "
               "正常/警告/错误.\n"
               "                              Exit status 0 unless a line says 错误. Needs no "
               "display.\n"
               "  -h, --help                  show this text\n"
               "  -v, --version               show the version (%1)\n"
               "\n"
               "Data directory in use: %2\n"
               "Sounds and pic.jpg are looked up in the working directory, the data directory,\n"
               "%3 and the program's directory, in this order.\n"
               "Diagnostics go to stderr and to the system journal: journalctl -t "
               "dispatch-console\n"
               "Set CONSOLE_READY_REPORT=1 to print 'ready <ms> cpu <ms>' on stderr once the "
               "keyboard is drawn.\n")
        .arg(consoleVersion(), dataDirInUse, shareDir);
}

}  // namespace startup
