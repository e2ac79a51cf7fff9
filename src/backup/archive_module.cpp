// The archive module's entry point.
#include <QObject>

#include "archive_module.h"

namespace backup {

// Both overrides forward to the namespace functions of the same name. The backup:: qualifier is
// needed: an unqualified call would find the member itself, which takes the same arguments, and
// recurse without end.
class LibarchiveModule final : public QObject, public ArchiveModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CONSOLE_ARCHIVE_MODULE_IID)
    Q_INTERFACES(backup::ArchiveModule)
  public:
    BackupStatus writeBackup(const QString& dataDir, const QString& archivePath) override {
        return backup::writeBackup(dataDir, archivePath);
    }
    RestoreResult restoreBackup(const QString& archivePath, const QString& dataDir,
                                const QDateTime& now) override {
        return backup::restoreBackup(archivePath, dataDir, now);
    }
};

}  // namespace backup

#include "archive_module.moc"
