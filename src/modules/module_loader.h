// Parts of the console that bring large libraries (sound, charts, archives) are Qt plugins beside
// the program, loaded when first needed rather than at start.
#pragma once

#include <QPluginLoader>
#include <QString>

namespace modules {

// Where the modules of the program in programDir are: <prefix>/lib/<triplet>/dispatch-console for
// <prefix>/bin, in a build tree, an installation and an unpacked package alike.
QString moduleDirectory(const QString& programDir);
// The same for the running program.
QString moduleDirectory();

struct LoadedModule {
    QObject* instance = nullptr;  // stays loaded until the program ends
    QString error;                // in words, when instance is null
};

// Loads the module named (e.g. "dispatch-console-sound") from directory. Loading it again gives
// the same instance.
LoadedModule loadModuleFrom(const QString& directory, const QString& name);
// The same from the running program's module directory.
LoadedModule loadModule(const QString& name);

// The module's entry point as Interface, declared with Q_DECLARE_INTERFACE; null with error set
// when the module is missing, damaged or is not that module.
template <typename Interface>
Interface* loadModuleAs(const QString& name, QString* error) {
    const LoadedModule loaded = loadModule(name);
    auto* entry = loaded.instance ? qobject_cast<Interface*>(loaded.instance) : nullptr;
    if (error)
        *error = entry             ? QString()
                 : loaded.instance ? QStringLiteral("模块 %1 不是所需的模块").arg(name)
                                   : loaded.error;
    return entry;
}

}  // namespace modules
