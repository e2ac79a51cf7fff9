/*
 * Reads and edits console.ini and other INI files of the same form. Reading goes through
 * QSettings, with a second look at the raw line when QSettings has split the value at commas;
 * writing edits the raw lines and leaves QSettings out. InstallSettings keeps only the path, and
 * its getters go through iniText on each call, so a value set is picked up by the next read
 * without a reload step.
 */
#include "install_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "durable_file.h"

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
            // The section last seen applies to the key lines below it until the next bracketed
            // line.
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || current.compare(section, Qt::CaseInsensitive) != 0) continue;
        if (line.left(equals).trimmed() == name) return line.mid(equals + 1).trimmed();
    }
    return {};
}

// QSettings reads these as something other than the text: a list, a quoted or escaped string, a
// comment, a typed value, surrounding blanks dropped.
bool readsAsWritten(const QString& value) {
    for (QChar c : value)
        if (c == u'\n' || c == u'\r' || c == u'"' || c == u'\\' || c == u',' || c == u';' ||
            c.category() == QChar::Other_Control)
            return false;
    return !value.startsWith(u'@') && value.trimmed() == value;
}

bool isSectionLine(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    return t.startsWith('[') && t.endsWith(']');
}

}  // namespace

bool setIniValues(const QString& iniPath, const QString& section,
                  const QList<QPair<QString, QString>>& values) {
    // Every key and value is checked before the file is touched, so one refused pair means that
    // none is written. The value "a,b" is refused because it would come back as a list.
    for (const auto& [key, value] : values)
        if (!readsAsWritten(value) || key.isEmpty() || !readsAsWritten(key) || key.contains(u'='))
            return false;
    QByteArray text;
    QFile file(iniPath);
    const bool existed = file.exists();
    if (existed) {
        if (!file.open(QIODevice::ReadOnly)) return false;
        text = file.readAll();
        file.close();
    }
    // One CR LF anywhere makes added lines end that way. The split below is at LF alone, so
    // existing lines keep their own carriage return.
    const QByteArray newline = text.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    QList<QByteArray> lines = text.split('\n');
    // A file ending in a line break splits into a last empty piece, which is not a line.
    const bool endsWithBreak = text.isEmpty() || text.endsWith('\n');
    // An empty or missing file splits into one empty piece, so this leaves no lines at all.
    if (endsWithBreak) lines.removeLast();
    qsizetype sectionStart = -1;
    qsizetype sectionEnd = lines.size();  // one past its last key line
    // The first section of that name is used, and it ends at the next bracketed line or at the end
    // of the file.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!isSectionLine(lines[i])) continue;
        if (sectionStart >= 0) {
            sectionEnd = i;
            break;
        }
        const QString name = QString::fromUtf8(lines[i].trimmed().mid(1).chopped(1)).trimmed();
        // Exactly as QSettings matches it: "[Display]" is another section to it.
        if (name == section) sectionStart = i;
    }
    if (sectionStart < 0) {
        // A blank line sets the new section apart from what stands before it, unless there is one
        // already or the file has no lines.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
        lines << "[" + section.toUtf8() + "]";
        sectionStart = lines.size() - 1;
        sectionEnd = lines.size();
    }
    // Blank lines and comments before the next section stay after the keys added.
    while (sectionEnd - 1 > sectionStart && (lines[sectionEnd - 1].trimmed().isEmpty() ||
                                             lines[sectionEnd - 1].trimmed().startsWith(';') ||
                                             lines[sectionEnd - 1].trimmed().startsWith('#')))
        --sectionEnd;
    for (const auto& [key, value] : values) {
        const QByteArray line = key.toUtf8() + "=" + value.toUtf8();
        bool replaced = false;
        for (qsizetype i = sectionStart + 1; i < sectionEnd && !replaced; ++i) {
            const qsizetype equals = lines[i].indexOf('=');
            // The whole text before "=" must match, so a commented-out ";scheme=x" is not taken
            // for the key "scheme".
            if (equals <= 0 || lines[i].left(equals).trimmed() != key.toUtf8()) continue;
            const bool carriage = lines[i].endsWith('\r');
            // Only the first line with the key is changed, and it keeps the line ending it had.
            lines[i] = line + (carriage ? "\r" : "");
            replaced = true;
        }
        if (replaced) continue;
        lines.insert(sectionEnd, line + (newline == "\r\n" ? "\r" : ""));
        // The end moves past the added line, so several new keys stand in the order given and a
        // key repeated in values finds the line just added.
        ++sectionEnd;
    }
    QByteArray out = lines.join('\n');
    // A file whose last line had no line break is written back without one.
    if (endsWithBreak || !existed) out += '\n';
    // The new file lies beside the old one because rename() cannot cross file systems.
    const QString next = iniPath + QStringLiteral(".new");
    if (!writeDurably(next, out)) {
        QFile::remove(next);
        return false;
    }
    // The permissions are copied before the rename, so the file does not appear under its real
    // name with default ones first.
    if (existed) QFile::setPermissions(next, QFile::permissions(iniPath));
    if (!renameFile(next, iniPath)) {
        QFile::remove(next);
        return false;
    }
    // The new contents are already in place here, so the result of this sync does not change the
    // answer.
    syncDirectory(QFileInfo(iniPath).absolutePath());
    return true;
}

QString iniText(const QString& iniPath, const QString& key, const QString& fallback) {
    const QSettings ini(iniPath, QSettings::IniFormat);
    const QVariant value = ini.value(key);
    // Only a missing key gives the fallback; a key that is present with nothing after "=" gives an
    // empty text.
    if (!value.isValid()) return fallback;
    // For "url=a,b" QSettings holds the list "a", "b", and toString() on a list of two gives an
    // empty text.
    if (value.typeId() != QMetaType::QStringList) return value.toString();
    // Only an unquoted value with a comma reads as a list: take the line as written.
    const QString written =
        writtenText(iniPath, key.section(u'/', 0, 0), key.section(u'/', 1));
    // If the line is not found in the file, the parts are joined again with commas, though blanks
    // around them may be lost.
    return written.isNull() ? value.toStringList().join(u',') : written;
}

InstallSettings::InstallSettings(const QString& dataDir)
    : path_(QDir(dataDir).filePath(QStringLiteral("console.ini"))) {}

QStringList iniKeys(const QString& iniPath, const QString& section) {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(section);
    // childKeys() lists the keys directly in the section, without those of groups nested below it.
    return ini.childKeys();
}

QString InstallSettings::value(const QString& key, const QString& fallback) const {
    return iniText(path_, key, fallback);
}

// Ports count from 1 and device names from 0: port 3 reads "serial/port3" and falls back to
// /dev/ttyS2.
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
    // " 45 " gives 45, while "abc", "0" and "3601" give the default of 20.
    return ok && seconds >= 1 && seconds <= kMaxWaitSeconds ? seconds : kDefaultWaitSeconds;
}

QString InstallSettings::displayScheme() const { return value(QStringLiteral("display/scheme")); }
QString InstallSettings::displayTextSize() const {
    return value(QStringLiteral("display/textSize"));
}

bool InstallSettings::setDisplay(const QString& scheme, int textSize) {
    // Both keys go in one call, so the file gets the new scheme and size together or stays as it
    // was.
    return setIniValues(path_, QStringLiteral("display"),
                        {{QStringLiteral("scheme"), scheme},
                         {QStringLiteral("textSize"), QString::number(textSize)}});
}

// The key is the bare name within [access], such as "identServiceCode", without the "access/" that
// the getters put before it.
bool InstallSettings::setServiceCodeHash(const QString& key, const QString& hash) {
    return setIniValues(path_, QStringLiteral("access"), {{key, hash}});
}

}  // namespace store
