#include "locations.h"

#include <QDir>
#include <QFileInfo>

namespace startup {

QString chooseDataDirectory(const QString& given, const QString& programDir,
                            const QString& perUserDir,
                            const std::function<bool(const QString&)>& writable) {
    if (!given.isEmpty()) return QDir(given).absolutePath();
    if (writable(programDir)) return QDir(programDir).absolutePath();
    return QDir(perUserDir).absolutePath();
}

bool directoryWritable(const QString& dir) {
    const QFileInfo info(dir);
    return info.isDir() && info.isWritable();
}

platform::FileLookup consoleFileLookup(const QString& workingDir, const QString& dataDir,
                                       const QString& shareDir, const QString& programDir) {
    QStringList dirs;
    for (const QString& dir : {workingDir, dataDir, shareDir, programDir}) {
        if (dir.isEmpty()) continue;
        const QString path = QDir::cleanPath(QDir(dir).absolutePath());
        if (!dirs.contains(path)) dirs << path;
    }
    return platform::FileLookup(dirs);
}

}  // namespace startup
