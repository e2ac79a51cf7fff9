#include "install_settings.h"

#include <QDir>
#include <QSettings>

namespace store {

InstallSettings::InstallSettings(const QString& dataDir)
    : path_(QDir(dataDir).filePath(QStringLiteral("console.ini"))) {}

QString InstallSettings::value(const QString& key, const QString& fallback) const {
    QSettings ini(path_, QSettings::IniFormat);
    return ini.value(key, fallback).toString();
}

QString InstallSettings::serialDevice(int portNo) const {
    return value(QStringLiteral("serial/port%1").arg(portNo),
                 QStringLiteral("/dev/ttyS%1").arg(portNo - 1));
}

QString InstallSettings::banner() const {
    return value(QStringLiteral("install/banner"), kDefaultBanner);
}
QString InstallSettings::statusPicture() const {
    return value(QStringLiteral("install/statusPicture"));
}
QString InstallSettings::identServiceCodeHash() const {
    return value(QStringLiteral("access/identServiceCode"));
}
QString InstallSettings::zoneServiceCodeHash() const {
    return value(QStringLiteral("access/zoneServiceCode"));
}
QString InstallSettings::printerPdf() const { return value(QStringLiteral("printer/pdf")); }

int InstallSettings::attentionWaitSeconds() const {
    bool ok = false;
    const int seconds = value(QStringLiteral("attention/waitSeconds")).trimmed().toInt(&ok);
    return ok && seconds >= 1 && seconds <= kMaxWaitSeconds ? seconds : kDefaultWaitSeconds;
}

bool InstallSettings::setServiceCodeHash(const QString& key, const QString& hash) {
    QSettings ini(path_, QSettings::IniFormat);
    ini.setValue(QStringLiteral("access/") + key, hash);
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace store
