// Where the console keeps its data files and where it finds its sounds and background picture.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/file_lookup.h"

namespace startup {

// Where the administrator sets one data directory for every user of the PC, in [paths] dataDir.
inline const QString kSystemConsoleIni = QStringLiteral("/etc/dispatch-console/console.ini");

// How the data directory is chosen, first match wins.
struct DataDirectoryChoice {
    // --data-dir
    QString given;
    // [paths] dataDir of the system-wide console.ini
    QString systemWide;
    QString programDir;
    // Whether programDir is an installed one (see isInstalledProgramDirectory).
    bool programInstalled = false;
    // ~/.local/share/dispatch-console
    QString perUserDir;
};

// The directory for the data files and console.ini: the one given on the command line; else the
// one the system-wide console.ini names; else the program's directory when the program is not an
// installed one and this user can write there (as existing installations rely on); else the
// per-user data directory. Relative paths are taken against the working directory.
QString chooseDataDirectory(const DataDirectoryChoice& choice,
                            const std::function<bool(const QString&)>& writable);

// An installed program never keeps data beside itself, even when it may write there (as root):
// its directory lies under /usr, or the installed share directory sits beside it (an unpacked
// package).
bool isInstalledProgramDirectory(const QString& programDir, const QString& shareDir);

// [paths] dataDir of the given console.ini; empty when the file or the key is missing.
QString configuredDataDirectory(const QString& iniPath);

// A data directory several users share is group-writable (usually setgid to their group): files
// the console creates there must be group-writable too.
bool sharedByGroup(const QString& dir);

// Whether this user can create files in dir (which must exist).
bool directoryWritable(const QString& dir);

// Sounds and pic.jpg: the working directory first (an installation's own sounds win), then the
// data directory, the installed share directory and the program's directory. Each directory is
// taken once, in the first place it appears.
platform::FileLookup consoleFileLookup(const QString& workingDir, const QString& dataDir,
                                       const QString& shareDir, const QString& programDir);

}  // namespace startup
