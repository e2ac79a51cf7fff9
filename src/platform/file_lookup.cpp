/*
 * Tries the directories in list order and returns the first regular file of that name; a directory
 * so named is passed over.
 */
#include "file_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString FileLookup::find(const QString& name) const {
    const QStringList dirs =
        directories_.isEmpty() ? QStringList{QDir::currentPath()} : directories_;
    for (const QString& dir : dirs) {
        const QFileInfo file(QDir(dir), name);
        if (file.isFile()) return file.absoluteFilePath();
    }
    return {};
}

}  // namespace platform
