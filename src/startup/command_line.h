// The console's command line: which action to take and with which data directory, on top of Qt's
// own single-dash options (-platform, -style, ...), which are left to the application object.
#pragma once

#include <QString>
#include <QStringList>

namespace startup {

struct CommandLine {
    enum class Action { Run, Help, Version, SetServiceCode, RoomSchema, Check, Error };
    Action action = Action::Run;
    // --data-dir; empty when not given.
    QString dataDir;
    // --set-service-code: "ident" or "zone" (checked by the action itself).
    QString serviceCodeKind;
    // For Action::Error: one line naming what was wrong, such as "unknown option --bogus".
    QString error;
};

// arguments: as the program received them, the program name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The usage text of --help, naming the data directory that a run would use and the installed
// share directory.
QString helpText(const QString& dataDirInUse, const QString& shareDir);

}  // namespace startup
