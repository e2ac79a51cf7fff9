// The entry point of the archive module, backup and restore on libarchive: loaded when a backup is
// first made or restored, not at start.
#pragma once

#include <QtPlugin>

#include "config_backup.h"
#include "modules/module_loader.h"

namespace backup {

inline const QString kArchiveModuleName = QStringLiteral("dispatch-console-backup");

class ArchiveModule {
  public:
    virtual ~ArchiveModule() = default;
    virtual BackupStatus writeBackup(const QString& dataDir, const QString& archivePath) = 0;
    virtual RestoreResult restoreBackup(const QString& archivePath, const QString& dataDir,
                                        const QDateTime& now) = 0;
};

}  // namespace backup

#define CONSOLE_ARCHIVE_MODULE_IID "dispatch-console.ArchiveModule/1"
Q_DECLARE_INTERFACE(backup::ArchiveModule, CONSOLE_ARCHIVE_MODULE_IID)

namespace backup {

// The program's archive module; null with the reason in error when it cannot be loaded.
inline ArchiveModule* archiveModule(QString* error) {
    return modules::loadModuleAs<ArchiveModule>(kArchiveModuleName, error);
}

}  // namespace backup
