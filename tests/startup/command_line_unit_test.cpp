// The command line: our options, Qt's own left alone, and errors that name what was wrong.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "startup/command_line.h"
#include "startup/version.h"

namespace startup {
namespace {

using Action = CommandLine::Action;

// One command line with the full result expected from it: PrintTo names the row, the test body
// parses its arguments, and the table at the end fills it by position. A {} in a string field is a
// null QString, which compares equal to an empty one, so such a field demands that the parser left
// the value empty.
struct Row {
    const char* name;
    QStringList arguments;
    Action action;
    QString dataDir;
    QString serviceCodeKind;
    QString error;
};

// googletest finds this overload through the namespace of Row and prints the name when a row
// fails. Without it, or in another namespace, a failure would show the raw bytes of the struct.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class CommandLineCases : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLineCases, GivesTheActionAndItsValues) {
    const Row& row = GetParam();
    // The program name goes in front, as in argv, so the rows list only the words after it.
    const CommandLine line =
        parseCommandLine(QStringList{QStringLiteral("dispatch-console")} + row.arguments);
    // All four fields are compared for every row, so an error row also proves that nothing else is
    // handed out. For "--data-dir /srv/console extra" the data directory must come back empty
    // although it stood before the stray word.
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.dataDir, row.dataDir);
    EXPECT_EQ(line.serviceCodeKind, row.serviceCodeKind);
    EXPECT_EQ(line.error, row.error);
}

// Serves as argument and as expected value, so the path has to come back unchanged.
const QString kDir = QStringLiteral("/srv/console");

// Rows become separate tests numbered by position, so a row inserted in the middle renumbers those
// after it. Some rows hold rules that are easy to lose: "-title --data-dir" runs the console,
// because Qt's option takes the next word as its value; "--bogus=1 --help" is an error, because an
// unknown option beats help; and "--data-dir=" has its own text, different from a missing value.
// Error texts are compared whole, down to quotes and the full stop.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    ::testing::Values(
        Row{"nothing runs the console", {}, Action::Run, {}, {}, {}},
        Row{"data dir as two words", {"--data-dir", kDir}, Action::Run, kDir, {}, {}},
        Row{"data dir with equals", {"--data-dir=" + kDir}, Action::Run, kDir, {}, {}},
        Row{"help", {"--help"}, Action::Help, {}, {}, {}},
        Row{"short help", {"-h"}, Action::Help, {}, {}, {}},
        Row{"help keeps the data dir", {"--data-dir", kDir, "--help"}, Action::Help, kDir, {}, {}},
        Row{"version", {"--version"}, Action::Version, {}, {}, {}},
        Row{"short version", {"-v"}, Action::Version, {}, {}, {}},
        Row{"service code",
            {"--data-dir", kDir, "--set-service-code", "zone"},
            Action::SetServiceCode,
            kDir,
            "zone",
            {}},
        Row{"check with the data dir it checks",
            {"--check", "--data-dir", kDir},
            Action::Check,
            kDir,
            {},
            {}},
        Row{"qt single-dash options pass",
            {"-platform", "offscreen", "-style", "fusion"},
            Action::Run,
            {},
            {},
            {}},
        Row{"qt double-dash options pass",
            {"--platform", "offscreen", "--reverse"},
            Action::Run,
            {},
            {},
            {}},
        Row{"qt option value that looks like ours",
            {"-title", "--data-dir"},
            Action::Run,
            {},
            {},
            {}},
        Row{"unknown option is named",
            {"--bogus"},
            Action::Error,
            {},
            {},
            "unknown option --bogus"},
        Row{"unknown option with a value is named",
            {"--bogus=1", "--help"},
            Action::Error,
            {},
            {},
            "unknown option --bogus"},
        Row{"data dir without its value",
            {"--data-dir"},
            Action::Error,
            {},
            {},
            "Missing value after '--data-dir'."},
        Row{"empty data dir",
            {"--data-dir="},
            Action::Error,
            {},
            {},
            "--data-dir needs a directory"},
        Row{"stray word",
            {"--data-dir", kDir, "extra"},
            Action::Error,
            {},
            {},
            "unexpected argument extra"}));

// Both directories are passed in, so the result does not depend on the machine or user running the
// test.
TEST(HelpText, NamesTheDataDirectoryInUseTheVersionAndTheShareDirectory) {
    const QString text = helpText(QStringLiteral("/home/op/.local/share/dispatch-console"),
                                  QStringLiteral("/usr/share/dispatch-console"));
    // The line break belongs to the match: it proves that the path ends the line with nothing
    // appended.
    EXPECT_TRUE(text.contains(
        QStringLiteral("Data directory in use: /home/op/.local/share/dispatch-console\n")));
    // Asked from consoleVersion() and not written out, so a new release needs no change here.
    EXPECT_TRUE(text.contains(consoleVersion()));
    EXPECT_TRUE(text.contains(QStringLiteral("/usr/share/dispatch-console")));
    EXPECT_TRUE(text.contains(QStringLiteral("--set-service-code")));
}

// The share directory is worked out from the directory given, as a neighbour of bin. A fixed
// /usr/share path would satisfy the first check and fail the second, where the tree is unpacked
// under /tmp/root.
TEST(ShareDirectory, LiesBesideTheProgramsDirectoryAsInstalled) {
    EXPECT_EQ(installedShareDirectory(QStringLiteral("/usr/bin")),
              QStringLiteral("/usr/share/dispatch-console"));
    EXPECT_EQ(installedShareDirectory(QStringLiteral("/tmp/root/usr/bin")),
              QStringLiteral("/tmp/root/usr/share/dispatch-console"));
}

// The pattern is anchored at both ends, so extra text around the version fails.
// "8.0.0+12.g1a2b3c4.dirty" matches; "8.0.0+12" does not, because a count must be followed by a
// hash of at least seven hex digits.
TEST(Version, IsTheReleaseAndWhereTheBuildStandsAfterIt) {
    // A release "8.0.0", a counted build "8.0.0+12.g1a2b3c4", one of unknown place
    // "8.0.0+~unknown[.g1a2b3c4]"; any of these ".dirty".
    const QRegularExpression form(QStringLiteral(
        "^\\d+\\.\\d+\\.\\d+(\\+(\\d+\\.g[0-9a-f]{7,}|~unknown(\\.g[0-9a-f]{7,})?))?(\\.dirty)?$"));
    EXPECT_TRUE(consoleVersion().contains(form)) << consoleVersion().toStdString();
    // Only a build that cannot count its commits says why.
    EXPECT_EQ(consoleVersion().contains(QStringLiteral("~unknown")), !consoleVersionNote().isEmpty());
}

// The expected line is the program name, a space, the version and, if there is a note, the note in
// brackets.
TEST(Version, LineNamesTheProgramAndSaysWhyTheCountIsUnknown) {
    const QString line = versionLine(QStringLiteral("switch-sim"));
    EXPECT_TRUE(line.startsWith(QStringLiteral("switch-sim ") + consoleVersion()));
    // A given build takes just one of these branches. Without a note the whole line is compared,
    // so an empty pair of brackets would fail.
    if (consoleVersionNote().isEmpty())
        EXPECT_EQ(line, QStringLiteral("switch-sim ") + consoleVersion());
    else
        EXPECT_TRUE(line.endsWith(QStringLiteral(" (") + consoleVersionNote() + u')'));
}

}  // namespace
}  // namespace startup
