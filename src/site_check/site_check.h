// dispatch-console --check: whether this PC, as the user running it, can run the console: the data
// directory and files, the serial port, sound, Qt's translations and SQL drivers, and the room's
// server when there is one. Changes nothing; needs no display.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace site_check {

enum class Level { Ok, Warning, Error };

struct Finding {
    Level level = Level::Ok;
    // What was checked: "数据目录 /srv/dispatch-console", "串口1 /dev/ttyS0".
    QString subject;
    // What was found, and for a fault what to do about it.
    QString detail;
};

// The sound outputs the system offers, the default first; *error is set when they cannot be asked
// for (the sound module missing).
using SoundOutputs = std::function<QStringList(QString* error)>;

struct Site {
    QString dataDir;
    // Where Qt's translations are looked for.
    QString translationsDir;
    QString hostName;
    // Where serial lock files are looked for, in order.
    QStringList lockDirectories;
    SoundOutputs soundOutputs;
};

QVector<Finding> checkDataDirectory(const QString& dir);
QVector<Finding> checkDataFiles(const QString& dir);
// The serial port the console uses (jianhao.dat) and every other port console.ini sets; a fault
// of a port not in use is a warning.
QVector<Finding> checkSerialPorts(const QString& dataDir, const QStringList& lockDirectories);
Finding checkSound(const SoundOutputs& outputs);
Finding checkTranslations(const QString& directory);
Finding checkSqlite();
// [central] of console.ini: nothing to check without it.
QVector<Finding> checkRoom(const QString& dataDir, const QString& hostName);

// Every check, in the order printed.
QVector<Finding> checkSite(const Site& site);

// "正常  数据目录 /srv/dispatch-console：可写"
QString lineOf(const Finding& finding);
// The closing line: how many errors and warnings.
QString summaryOf(const QVector<Finding>& findings);
// 0 when nothing is an error (warnings do not count), 1 otherwise.
int exitStatus(const QVector<Finding>& findings);

}  // namespace site_check
