#include "version.h"

#include <QDir>

namespace startup {

QString consoleVersion() { return QStringLiteral(CONSOLE_VERSION); }

QString installedShareDirectory(const QString& programDir) {
    return QDir::cleanPath(programDir + QStringLiteral("/" CONSOLE_SHARE_DIR_FROM_BIN));
}

}  // namespace startup
