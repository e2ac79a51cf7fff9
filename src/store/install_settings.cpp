#include "install_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace store {

namespace {

// The text after "=" of section/name as it stands in the file; a null string when not there.
QString writtenText(const QString& iniPath, const QString& section, const QString& name) {
    QFile file(iniPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString current;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || current.compare(section, Qt::CaseInsensitive) != 0) continue;
        if (line.left(equals).trimmed() == name) return line.mid(equals + 1).trimmed();
    }
    return {};
}

}  // namespace

QString iniText(const QString& iniPath, const QString& key, const QString& fallback) {
    const QSettings ini(iniPath, QSettings::IniFormat);
    const QVariant value = ini.value(key);
    if (!value.isValid()) return fallback;
    if (value.typeId() != QMetaType::QStringList) return value.toString();
    // Only an unquoted value with a comma reads as a list: take the line as written.
    const QString written =
        writtenText(iniPath, key.section(u'/', 0, 0), key.section(u'/', 1));
    return written.isNull() ? value.toStringList().join(u',') : written;
}

InstallSettings::InstallSettings(const QString& dataDir)
    : path_(QDir(dataDir).filePath(QStringLiteral("console.ini"))) {}

QStringList iniKeys(const QString& iniPath, const QString& section) {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(section);
    return ini.childKeys();
}

QString InstallSettings::value(const QString& key, const QString& fallback) const {
    return iniText(path_, key, fallback);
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
