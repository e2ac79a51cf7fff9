// The console's version and where an installation keeps its shared files, both set by the build.
#pragma once

#include <QString>

namespace startup {

// One version number for --version, the overview screen and the package.
QString consoleVersion();
// The installed share directory (sounds, default pictures) of the program in programDir:
// /usr/share/dispatch-console for /usr/bin, and the same place relative to the program in a
// package unpacked elsewhere.
QString installedShareDirectory(const QString& programDir);

}  // namespace startup
