/*
 * Puts the version strings fixed by the build into display form and derives the share directory
 * from the path alone, without looking whether it exists.
 */
#include "version.h"

#include <QDir>

#include "console_version.h"

namespace startup {

QString consoleVersion() { return QStringLiteral(CONSOLE_VERSION); }

QString consoleVersionNote() { return QStringLiteral(CONSOLE_VERSION_NOTE); }

QString versionText() {
    const QString note = consoleVersionNote();
    return note.isEmpty() ? consoleVersion() : consoleVersion() + QStringLiteral(" (") + note + u')';
}

QString versionLine(const QString& program) { return program + u' ' + versionText(); }

QString installedShareDirectory(const QString& programDir) {
    // With ../share/x as the relative part, /usr/bin gives /usr/share/x.
    return QDir::cleanPath(programDir + QStringLiteral("/" CONSOLE_SHARE_DIR_FROM_BIN));
}

}  // namespace startup
