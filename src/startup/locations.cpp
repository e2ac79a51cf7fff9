/*
 * Settles which directory the console keeps its data in and which directories it searches for
 * files, from paths handed in by the caller. The ini reader and the installed-program test supply
 * values of the kind chooseDataDirectory weighs, while the writability test reaches it as a
 * function.
 */
#include "locations.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace startup {

QString chooseDataDirectory(const DataDirectoryChoice& choice,
                            const std::function<bool(const QString&)>& writable) {
    if (!choice.given.isEmpty()) return QDir(choice.given).absolutePath();
    if (!choice.systemWide.isEmpty()) return QDir(choice.systemWide).absolutePath();
    // writable is asked only when neither setting names a directory and the program is not
    // installed.
    if (!choice.programInstalled && writable(choice.programDir))
        return QDir(choice.programDir).absolutePath();
    return QDir(choice.perUserDir).absolutePath();
}

bool isInstalledProgramDirectory(const QString& programDir, const QString& shareDir) {
    // The cleaned path makes /opt/../usr/bin count as under /usr, and the slash in "/usr/" keeps
    // /usrlocal out.
    const QString dir = QDir::cleanPath(QDir(programDir).absolutePath());
    if (dir == QLatin1String("/usr") || dir.startsWith(QLatin1String("/usr/"))) return true;
    return !shareDir.isEmpty() && QFileInfo(shareDir).isDir();
}

QString configuredDataDirectory(const QString& iniPath) {
    if (!QFileInfo(iniPath).isFile()) return {};
    const QSettings ini(iniPath, QSettings::IniFormat);
    return ini.value(QStringLiteral("paths/dataDir")).toString().trimmed();
}

bool sharedByGroup(const QString& dir) {
    return QFileInfo(dir).permissions().testFlag(QFileDevice::WriteGroup);
}

bool directoryWritable(const QString& dir) {
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

platform::FileLookup consoleFileLookup(const QString& workingDir, const QString& dataDir,
                                       const QString& shareDir, const QString& programDir) {
    QStringList dirs;
    for (const QString& dir : {workingDir, dataDir, shareDir, programDir}) {
        // An empty name would make QDir stand for the working directory.
        if (dir.isEmpty()) continue;
        const QString path = QDir::cleanPath(QDir(dir).absolutePath());
        if (!dirs.contains(path)) dirs << path;
    }
    return platform::FileLookup(dirs);
}

}  // namespace startup
