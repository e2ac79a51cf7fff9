// The console's version and where an installation keeps its shared files, both set by the build.
#pragma once

#include <QString>

namespace startup {

// The build's version, the same in --version, the overview screen, the package and the manual:
// the release number, and for a build after the release the commits since it and the commit
// ("8.0.0+12.g1a2b3c4"), ".dirty" for uncommitted changes, "+~unknown" where the build had no
// history to count.
QString consoleVersion();
// Why the version lacks the commit count ("built without the repository's history: ...");
// empty when it has it.
QString consoleVersionNote();
// The version with the note in parentheses when there is one.
QString versionText();
// The line --version prints: "program VERSION", with the note in parentheses when there is one.
QString versionLine(const QString& program);
// The installed share directory (sounds, default pictures) of the program in programDir:
// /usr/share/dispatch-console for /usr/bin, and the same place relative to the program in a
// package unpacked elsewhere.
QString installedShareDirectory(const QString& programDir);

}  // namespace startup
