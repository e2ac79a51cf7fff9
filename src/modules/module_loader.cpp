/*
 * Turns a module name into the root object of a Qt plugin, looking for the name plus ".so" in a
 * directory set relative to the executable's own; failure gives a null instance and a message.
 */
#include "module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace modules {

QString moduleDirectory(const QString& programDir) {
    return QDir::cleanPath(programDir + QStringLiteral("/" CONSOLE_MODULE_DIR_FROM_BIN));
}

QString moduleDirectory() { return moduleDirectory(QCoreApplication::applicationDirPath()); }

LoadedModule loadModule(const QString& name) { return loadModuleFrom(moduleDirectory(), name); }

LoadedModule loadModuleFrom(const QString& directory, const QString& name) {
    const QString path = QDir(directory).filePath(name + QStringLiteral(".so"));
    // Checked before loading so that a missing file gets its own message, distinct from one that
    // exists but cannot be loaded.
    if (!QFileInfo::exists(path)) return {nullptr, QStringLiteral("找不到模块 %1").arg(path)};
    // Qt keeps one instance per file, whichever loader asks; the loader object itself may go.
    QPluginLoader loader(path);
    QObject* instance = loader.instance();
    if (!instance)
        return {nullptr, QStringLiteral("模块 %1 无法加载：%2").arg(path, loader.errorString())};
    return {instance, {}};
}

}  // namespace modules
