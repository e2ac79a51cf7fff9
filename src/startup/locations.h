// Where the console keeps its data files and where it finds its sounds and background picture.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "platform/file_lookup.h"

namespace startup {

// The directory for the data files and console.ini: the one given on the command line; else the
// program's directory when this user can write there (as existing installations rely on); else
// the per-user data directory (~/.local/share/dispatch-console).
QString chooseDataDirectory(const QString& given, const QString& programDir,
                            const QString& perUserDir,
                            const std::function<bool(const QString&)>& writable);

// Whether this user can create files in dir (which must exist).
bool directoryWritable(const QString& dir);

// Sounds and pic.jpg: the working directory first (an installation's own sounds win), then the
// data directory, the installed share directory and the program's directory. Each directory is
// taken once, in the first place it appears.
platform::FileLookup consoleFileLookup(const QString& workingDir, const QString& dataDir,
                                       const QString& shareDir, const QString& programDir);

}  // namespace startup
