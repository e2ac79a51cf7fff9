/*
 * Examines the PC as the user running it and reports what it finds as a list of findings graded
 * ok, warning or error. checkSite calls the checks in a fixed order and joins their lists; they
 * pass no results to one another, so a fault found by one does not keep a later one from running.
 * The helpers in the unnamed namespace turn stat, access and errno results into Chinese text that
 * names the owner, the group and the remedy. The data directory check writes a probe file and
 * removes it again. lineOf, summaryOf and exitStatus then turn the finished list into printed
 * lines and a process status.
 */
#include "site_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTranslator>
#include <cerrno>
#include <cstring>
#include <vector>

#include "central/central_settings.h"
#include "central/outbox.h"
#include "central/room_connection.h"
#include "central/room_server.h"
#include "journal/journal_pending.h"
#include "journal/journal_store.h"
#include "missed_calls/missed_call_book.h"
#include "platform/serial_lock.h"
#include "startup/qt_translations.h"
#include "store/call_record_file.h"
#include "store/data_file_check.h"
#include "store/durable_file.h"
#include "store/install_settings.h"
#include "store/name_file.h"
#include "store/settings_file.h"

namespace site_check {

namespace {

// Below this the journal and the call records may soon fail to write.
constexpr qint64 kLowSpaceBytes = 50LL * 1024 * 1024;

Finding ok(const QString& subject, const QString& detail) { return {Level::Ok, subject, detail}; }
Finding warning(const QString& subject, const QString& detail) {
    return {Level::Warning, subject, detail};
}
Finding error(const QString& subject, const QString& detail) {
    return {Level::Error, subject, detail};
}

// getpwuid returns a pointer into storage that a later lookup may overwrite, so the name is copied
// into a QString at once. A uid without an account is shown as its number.
QString userName(uid_t uid) {
    if (const passwd* user = ::getpwuid(uid)) return QString::fromLocal8Bit(user->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

// "属主 root，属组 dialout，权限 0660"
QString ownership(const struct stat& st) {
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits: a
    // character device with mode 020660 gives 0660, printed in base 8 and padded with zeros to
    // four digits.
    return QStringLiteral("属主 %1，属组 %2，权限 %3")
        .arg(userName(st.st_uid), groupName(st.st_gid))
        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// access(2) of a path; 0 or the errno it failed with.
int accessError(const QString& path, int mode) {
    // errno is read within the same expression, before the temporary that holds the encoded path
    // is destroyed, so nothing can change it in between.
    return ::access(QFile::encodeName(path).constData(), mode) == 0 ? 0 : errno;
}

// stat(2) of a path; 0 or the errno it failed with.
int statOf(const QString& path, struct stat* st) {
    return ::stat(QFile::encodeName(path).constData(), st) == 0 ? 0 : errno;
}

// Whether this process's groups hold gid (its own or a supplementary one).
bool processInGroup(gid_t gid) {
    // The effective group is compared by itself because getgroups need not include it in its list.
    if (::getegid() == gid) return true;
    // With a size of 0 getgroups stores nothing and returns the number of groups, which sizes the
    // vector for the second call. If that second call fails, got is -1, the loop does not run and
    // the answer is false.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// Whether the user's account is a member of gid in the group database (which takes effect for
// its processes only from its next login).
bool accountInGroup(uid_t uid, gid_t gid) {
    const passwd* user = ::getpwuid(uid);
    if (!user) return false;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // When the array is too small, getgrouplist returns -1 and writes the needed number into
    // count. An account in 70 groups fails at 64, count becomes 70, the vector grows to 70 and the
    // second call fits.
    if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == gid) return true;
    return false;
}

// What access(2) said, for a file or directory this user cannot use as needed.
QString accessProblem(int error, const QString& path) {
    // A read-only file system comes first because the owner and mode would explain nothing there.
    // The error is a parameter, not read from errno here, since the stat below may overwrite
    // errno.
    if (error == EROFS) return QStringLiteral("所在的文件系统只读");
    struct stat st {};
    // This stat can fail too, for instance when a parent directory may not be searched. The
    // ownership text is then empty and the sentence still reads whole without it.
    const QString owner =
        statOf(path, &st) == 0 ? QStringLiteral("（%1）").arg(ownership(st)) : QString();
    if (error == EACCES || error == EPERM)
        return QStringLiteral("当前用户 %1 无权读写%2").arg(userName(::geteuid()), owner);
    return QString::fromLocal8Bit(std::strerror(error)) + owner;
}

// The closest path at or above path that exists (a directory, or a file in the way).
QString existingAncestor(const QString& path) {
    // The path is made absolute and cleaned first, so that each step of the loop really goes up
    // one directory. If only /srv exists, /srv/a/b goes to /srv/a and then to /srv. The test for
    // the root ends the loop there, because the root's parent is the root itself.
    QString dir = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(dir) && dir != QStringLiteral("/"))
        dir = QFileInfo(dir).absolutePath();
    return dir;
}

// The kernel ends the name in comm with a newline, hence the trimming. A process that has ended
// meanwhile has no such file; the empty result makes checkPort leave out the brackets around the
// name.
QString processName(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Whether this user may delete the file: the serial library removes a stale lock it may delete,
// and only such a lock keeps the console out.
bool mayRemove(const QString& path) {
    // Deleting a file needs write and search permission on its directory; the mode of the file
    // itself does not matter.
    const QString dir = QFileInfo(path).absolutePath();
    if (accessError(dir, W_OK | X_OK) != 0) return false;
    struct stat dirStat {};
    struct stat fileStat {};
    if (statOf(dir, &dirStat) != 0 || statOf(path, &fileStat) != 0) return false;
    // In a directory with the sticky bit, such as one with mode 1777, write permission is not
    // enough: the user must be root or own the file or the directory. Another user's lock in a
    // root-owned directory of that kind gives false for an ordinary user.
    if (!(dirStat.st_mode & S_ISVTX)) return true;
    const uid_t me = ::geteuid();
    return me == 0 || fileStat.st_uid == me || dirStat.st_uid == me;
}

// Picks the remedy that fits the reason for the refusal. The order of the tests matters: joining
// the group is advised only after it is known that the group has both rights and that neither this
// process nor the account belongs to it yet.
QString deviceAccessProblem(const QString& device, const struct stat& st) {
    const uid_t me = ::geteuid();
    const QString who = userName(me);
    const QString group = groupName(st.st_gid);
    QString detail = QStringLiteral("当前用户 %1 无权读写（%2）").arg(who, ownership(st));
    const mode_t groupRw = S_IRGRP | S_IWGRP;
    // Both bits are needed, so the masked value is compared with the whole mask. Mode 0640 leaves
    // 0040, not 0060, and membership in the group would not give write access.
    if ((st.st_mode & groupRw) != groupRw) {
        detail += QStringLiteral("；设备的权限不允许属组读写，请管理员检查 %1").arg(device);
    } else if (processInGroup(st.st_gid)) {
        detail += QStringLiteral("；请管理员检查 %1 的权限").arg(device);
    } else if (accountInGroup(me, st.st_gid)) {
        // A process takes its groups over at login, so an account added to the group since then is
        // still refused. Logging in again is enough, and the administrator need not be asked.
        detail += QStringLiteral("；%1 已在 %2 组中，注销后重新登录即可生效").arg(who, group);
    } else {
        detail +=
            QStringLiteral("；请管理员把 %1 加入 %2 组（sudo adduser %1 %2），然后注销并重新登录")
                .arg(who, group);
    }
    return detail;
}

// Tests one port in steps that build on each other: the device exists, is a character device, can
// be read and written, and is not locked. The first step that fails is the one reported. Lock
// files are looked up under the resolved device, not under the configured name.
Finding checkPort(int portNo, const QString& configured, bool inUse,
                  const QStringList& lockDirectories) {
    const QString device = platform::resolvedSerialDevice(configured);
    QString subject = QStringLiteral("串口%1 %2").arg(portNo).arg(configured);
    if (device != configured) subject += QStringLiteral("（即 %1）").arg(device);
    if (inUse) subject += QStringLiteral("（调度台使用的串口）");
    // The same fault is an error for the port the console uses and a warning for any other. The
    // lambda refers to subject, which is complete by this point.
    const auto fault = [&](const QString& detail) {
        return inUse ? error(subject, detail) : warning(subject, detail);
    };
    struct stat st {};
    if (const int failed = statOf(device, &st); failed != 0) {
        if (failed == ENOENT)
            return fault(QStringLiteral("设备不存在：请检查串口线或 USB 串口，或修改 console.ini "
                                        "[serial] port%1")
                             .arg(portNo));
        return fault(accessProblem(failed, device));
    }
    if (!S_ISCHR(st.st_mode)) return fault(QStringLiteral("不是串口设备"));
    if (const int failed = accessError(device, R_OK | W_OK); failed != 0) {
        if (failed == EACCES || failed == EPERM) return fault(deviceAccessProblem(device, st));
        return fault(accessProblem(failed, device));
    }
    const platform::SerialLockFile lock = platform::readSerialLock(device, lockDirectories);
    switch (lock.state) {
        case platform::SerialLockFile::State::None:
            break;
        case platform::SerialLockFile::State::Held: {
            const QString name = processName(lock.pid);
            // The name and the path are filled in by one call, so a percent sign with a digit in a
            // process name is not taken for a place marker.
            return fault(QStringLiteral("正被进程 %1%2 使用（锁文件 %3）")
                             .arg(lock.pid)
                             .arg(name.isEmpty() ? QString() : QStringLiteral("（%1）").arg(name),
                                  lock.path));
        }
        case platform::SerialLockFile::State::Stale:
            // A stale lock that this user may delete is a warning even for the port in use,
            // because it will not keep the console out. One that cannot be deleted is graded
            // through fault like the other obstacles.
            if (mayRemove(lock.path))
                return warning(
                    subject,
                    QStringLiteral("有已结束的进程 %1 留下的锁文件 %2，调度台打开串口时自动删除")
                        .arg(lock.pid)
                        .arg(lock.path));
            return fault(
                QStringLiteral(
                    "被锁定（%1，进程 %2 已不在），当前用户无权删除：请管理员确认后删除 %3")
                    .arg(lock.name)
                    .arg(lock.pid)
                    .arg(lock.path));
        case platform::SerialLockFile::State::Unreadable:
            return fault(QStringLiteral("锁文件 %1 无法读取，串口打不开：请管理员检查该文件")
                             .arg(lock.path));
    }
    return ok(subject, QStringLiteral("存在，可读写，未被占用"));
}

// The room's address as the check names it: role@host:port/database, never a password (the url
// holds none).
QString roomName(const central::CentralSettings& settings) {
    QStringList servers;
    // value(i) gives a default instead of reading past the end when there are fewer ports than
    // hosts. Hosts a and b with ports 5432 and 5433 give role@a:5432,b:5433/database.
    for (qsizetype i = 0; i < settings.hosts.size(); ++i)
        servers << QStringLiteral("%1:%2").arg(settings.hosts[i]).arg(settings.ports.value(i));
    return QStringLiteral("%1@%2/%3").arg(settings.user, servers.join(u','), settings.database);
}

}  // namespace

QVector<Finding> checkDataDirectory(const QString& dir) {
    const QString subject = QStringLiteral("数据目录 %1").arg(dir);
    const QFileInfo info(dir);
    if (!info.exists()) {
        // For a missing directory the question is whether it could be created, and that is decided
        // at the closest existing path above it. This must be a directory in which the user may
        // make entries, which takes both write and search permission.
        const QString parent = existingAncestor(dir);
        if (!QFileInfo(parent).isDir())
            return {
                error(subject, QStringLiteral("不存在，也无法创建（%1 不是目录）").arg(parent))};
        const int failed = accessError(parent, W_OK | X_OK);
        if (failed == 0)
            return {warning(subject, QStringLiteral("不存在，调度台第一次启动时创建"))};
        return {error(subject, QStringLiteral("不存在，当前用户也无法创建（%1：%2）")
                                   .arg(parent, accessProblem(failed, parent)))};
    }
    if (!info.isDir()) return {error(subject, QStringLiteral("不是目录"))};
    if (const int failed = accessError(dir, W_OK | X_OK); failed != 0)
        return {error(subject, accessProblem(failed, dir))};
    // A file really written and forced to the disk, as the call records are: a full disk or a
    // file system gone read-only shows here where the directory's mode does not tell.
    const QString probe =
        QDir(dir).filePath(QStringLiteral(".dispatch-console-check-%1").arg(::getpid()));
    const bool written =
        store::writeDurably(probe, QByteArrayLiteral("dispatch-console --check\n"));
    // The probe is removed before the result is looked at, since a failed write may have left part
    // of the file behind. The process number in its name keeps two checks running at once from
    // removing each other's file.
    QFile::remove(probe);
    store::syncDirectory(dir);
    if (!written) return {error(subject, QStringLiteral("无法写入文件（磁盘已满或出错）"))};
    QVector<Finding> found{ok(subject, QStringLiteral("可写"))};
    const QStorageInfo storage(dir);
    // isValid is tested first because an invalid storage reports -1 bytes, which would count as
    // low space. The limit is 52428800 bytes; one byte less is reported as 49 MB, as the division
    // rounds down.
    if (storage.isValid() && storage.bytesAvailable() < kLowSpaceBytes)
        found << warning(
            QStringLiteral("磁盘空间 %1").arg(storage.rootPath()),
            QStringLiteral("只剩 %1 MB").arg(storage.bytesAvailable() / (1024 * 1024)));
    return found;
}

QVector<Finding> checkDataFiles(const QString& dir) {
    store::NameFile names(dir);
    const store::SettingsFile settings(dir);
    const store::CallRecordFile records(dir);
    const store::InstallSettings install(dir);
    const QString journal = QDir(dir).filePath(journal::JournalStore::kFileName);
    const QString outbox = QDir(dir).filePath(central::Outbox::kFileName);
    // Every file the console writes into; SQLite writes beside its databases too.
    const QStringList written = {names.file().path(),
                                 settings.path(),
                                 records.path(),
                                 records.pendingPath(),
                                 journal,
                                 journal + QStringLiteral("-wal"),
                                 journal + QStringLiteral("-shm"),
                                 QDir(dir).filePath(journal::kPendingFileName),
                                 QDir(dir).filePath(missed_calls::MissedCallBook::kFileName),
                                 outbox,
                                 outbox + QStringLiteral("-wal"),
                                 outbox + QStringLiteral("-shm")};
    QVector<Finding> found;
    QStringList fine;
    for (const QString& path : written) {
        // A missing file is no fault: it is passed over here, and if nothing at all is found the
        // last branch says the files are yet to be made.
        if (!QFileInfo::exists(path)) continue;
        const QString name = QFileInfo(path).fileName();
        if (const int failed = accessError(path, R_OK | W_OK); failed != 0)
            found << error(QStringLiteral("数据文件 %1").arg(name), accessProblem(failed, path));
        else
            fine << name;
    }
    QString readable;
    // console.ini is kept out of the list above because read permission is enough for it; an
    // operator who cannot write it gets no error.
    if (QFileInfo::exists(install.path())) {
        if (const int failed = accessError(install.path(), R_OK); failed != 0)
            found << error(QStringLiteral("安装设置 console.ini"),
                           accessProblem(failed, install.path()));
        else
            readable = QStringLiteral("console.ini 可读");
    }
    const struct {
        QString path;
        store::FileCheck result;
    } contents[] = {{names.file().path(), store::checkNameFile(names.file().path())},
                    {settings.path(), store::checkSettingsFile(settings.path())},
                    {install.path(), store::checkInstallSettings(install.path())}};
    // The contents were examined while the table was being initialised; this loop only reports.
    // Damage is a warning and comes in addition to any access error already found for the same
    // file.
    for (const auto& [path, result] : contents)
        if (result == store::FileCheck::Damaged)
            found << warning(QStringLiteral("数据文件 %1").arg(QFileInfo(path).fileName()),
                             QStringLiteral("内容已损坏，调度台只使用其中可读的部分"));
    // What is fine is said on one line, the faults one a line after it.
    QStringList said;
    if (!fine.isEmpty()) said << fine.join(QStringLiteral("、")) + QStringLiteral(" 可读写");
    if (!readable.isEmpty()) said << readable;
    // There are three outcomes: a summary placed before the faults when something is fine, the
    // faults alone when nothing is, and the line about files yet to be made when there is neither.
    if (!said.isEmpty())
        found.prepend(ok(QStringLiteral("数据文件"), said.join(QStringLiteral("；"))));
    else if (found.isEmpty())
        found << ok(QStringLiteral("数据文件"), QStringLiteral("尚未建立，调度台使用时建立"));
    return found;
}

QVector<Finding> checkSerialPorts(const QString& dataDir, const QStringList& lockDirectories) {
    const store::InstallSettings install(dataDir);
    const int inUse = store::SettingsFile(dataDir).load().commPortNo;
    QVector<Finding> found;
    // The number comes from a data file, so its range is tested before a device is asked for. An
    // invalid number is an error, but the ports set in console.ini are still checked below.
    if (inUse < 1 || inUse > 8) {
        found << error(QStringLiteral("串口%1").arg(inUse),
                       QStringLiteral("jianhao.dat 中的串口号无效：请在系统总览中选择串口"));
    } else {
        found << checkPort(inUse, install.serialDevice(inUse), true, lockDirectories);
    }
    // The anchors and the single digit keep the number within 1 to 8: port3 matches, port0 and
    // port10 do not. The expression is static so that it is built once.
    static const QRegularExpression portKey(QStringLiteral("^port([1-8])$"));
    for (const QString& key : store::iniKeys(install.path(), QStringLiteral("serial"))) {
        const QRegularExpressionMatch m = portKey.match(key);
        // The port in use has already been reported above, graded as such, and must not appear a
        // second time as an unused one.
        if (!m.hasMatch() || m.captured(1).toInt() == inUse) continue;
        const int portNo = m.captured(1).toInt();
        found << checkPort(portNo, install.serialDevice(portNo), false, lockDirectories);
    }
    return found;
}

Finding checkSound(const SoundOutputs& outputs) {
    const QString subject = QStringLiteral("声音设备");
    QString why;
    // Calling an empty std::function would throw, so without one the list is simply empty and the
    // result is the warning about no output device. The reason is tested before the list because
    // an empty list alone cannot tell a failed query from a PC without sound.
    const QStringList devices = outputs ? outputs(&why) : QStringList();
    if (!why.isEmpty())
        return warning(subject, QStringLiteral("无法查询（%1），铃声和报警音将无法播放").arg(why));
    if (devices.isEmpty())
        return warning(subject, QStringLiteral("没有声音输出设备，铃声和报警音将无法播放"));
    return ok(subject, devices.join(QStringLiteral("、")));
}

Finding checkTranslations(const QString& directory) {
    const QString subject = QStringLiteral("Qt 中文翻译");
    QTranslator translator;
    // Loading the file is the test; the translator is local and is never installed, so the
    // program's own language does not change. On success the finding names the file that was
    // really loaded.
    if (!translator.load(startup::kQtTranslation, directory))
        return error(subject, QStringLiteral(
                                  "%1 中没有 %2.qm，Qt 的对话框将显示英文（qt6-translations-l10n）")
                                  .arg(directory, startup::kQtTranslation));
    return ok(subject, translator.filePath());
}

Finding checkSqlite() {
    const QString subject = QStringLiteral("SQLite 驱动");
    const QString connection = QStringLiteral("site-check-sqlite");
    // The result starts as the failure to load and is replaced only when a later step gets
    // further. A driver that is missing or cannot open a database therefore keeps this text.
    Finding found =
        error(subject, QStringLiteral("无法加载（libqt6sql6-sqlite），事件记录 journal.db 不可用"));
    {
        // The inner block ends the life of the database handle and the query before removeDatabase
        // is called, as Qt warns about a connection that is still in use. The connection has its
        // own name, so the default one is left alone, and the in-memory database touches no file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (db.isValid() && db.open()) {
            QSqlQuery q(db);
            // Running a query shows that the engine works beyond merely opening, and it supplies
            // the version for the finding.
            if (q.exec(QStringLiteral("SELECT sqlite_version()")) && q.next())
                found = ok(subject, QStringLiteral("可用（SQLite %1）").arg(q.value(0).toString()));
            else
                found.detail = QStringLiteral("无法使用：") + q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return found;
}

QVector<Finding> checkRoom(const QString& dataDir, const QString& hostName) {
    const central::CentralSettings settings =
        central::readCentralSettings(store::InstallSettings(dataDir).path(),
                                     store::SettingsFile(dataDir).load().keyboardNo, hostName);
    // Whether the room is used at all is asked before the settings error, so an installation
    // without it gets one ok line.
    if (!settings.enabled)
        return {ok(QStringLiteral("中心数据库"), QStringLiteral("未设置 [central]，不使用"))};
    if (!settings.error.isEmpty())
        return {error(QStringLiteral("中心数据库设置"),
                      QStringLiteral("console.ini [central] 有误：") + settings.error)};
    const QString subject = QStringLiteral("中心数据库 %1").arg(roomName(settings));
    // The client library's words in English, whatever the locale, as the sync reads them.
    central::untranslatedServerMessages();
    // The guard is declared before the server that is given it, so it is destroyed after the
    // server. Keep this order.
    central::StatementGuard guard;
    central::RoomServer server(settings, QStringLiteral("site-check-room"),
                               QStringLiteral("dispatch-console-check"), guard);
    const central::RoomInspection found = server.inspect();
    if (found.status != central::ServerStatus::Ok) {
        QString detail = central::statusText(found.status);
        // simplified turns line breaks and runs of spaces into single spaces, so that a server
        // message of several lines still makes a finding of one line.
        if (!found.detail.trimmed().isEmpty())
            detail += QStringLiteral("：") + found.detail.simplified();
        return {error(subject, detail)};
    }
    QVector<Finding> lines{ok(subject, QStringLiteral("已连接"))};
    const QString schemaSubject = QStringLiteral("中心数据库结构");
    const int need = central::kSchemaVersion;
    // A negative version means it could not be read, while 0 means no schema has been set up. The
    // negative case has to come first, or it would pass for an old version in the comparison with
    // need.
    if (found.schemaVersion < 0) {
        lines << error(schemaSubject,
                       QStringLiteral("无法读取版本（角色 %1 不能读取 room_schema_version）")
                           .arg(settings.user));
    } else if (found.schemaVersion > need) {
        lines << error(schemaSubject,
                       QStringLiteral("第%1版，本台只认识到第%2版：%3")
                           .arg(found.schemaVersion)
                           .arg(need)
                           .arg(central::statusText(central::ServerStatus::SchemaTooNew)));
    } else if (found.schemaVersion < need) {
        const QString have = found.schemaVersion == 0
                                 ? QStringLiteral("尚未建立")
                                 : QStringLiteral("第%1版").arg(found.schemaVersion);
        // The same old schema is a warning when this role may upgrade it, since the console does
        // so at its start, and an error when an administrator has to. With version 2 found and 3
        // needed, mayCreate decides between the two.
        if (found.mayCreate)
            lines << warning(
                schemaSubject,
                QStringLiteral("%1，本台需要第%2版：调度台启动时自动升级").arg(have).arg(need));
        else
            lines << error(schemaSubject,
                           QStringLiteral("%1，本台需要第%2版：请管理员用 dispatch-console "
                                          "--room-schema 生成的脚本升级")
                               .arg(have)
                               .arg(need));
    } else {
        lines << ok(schemaSubject, QStringLiteral("第%1版").arg(found.schemaVersion));
    }
    const QString rightsSubject = QStringLiteral("中心数据库角色 %1").arg(settings.user);
    // Missing rights are reported first. Missing tables are an error only when the version says
    // they should exist; with an older or unreadable version the schema line has already told the
    // cause, and no line about the role is added.
    if (!found.missingRights.isEmpty()) {
        lines << error(
            rightsSubject,
            QStringLiteral("缺少权限：%1（请管理员执行 GRANT SELECT, INSERT ON ... TO %2）")
                .arg(found.missingRights.join(QStringLiteral("、")), settings.user));
    } else if (!found.missingTables.isEmpty() && found.schemaVersion >= need) {
        lines << error(
            rightsSubject,
            QStringLiteral("缺少表：%1").arg(found.missingTables.join(QStringLiteral("、"))));
    } else if (found.missingTables.isEmpty()) {
        lines << ok(rightsSubject, QStringLiteral("可读取和添加记录"));
    }
    return lines;
}

QVector<Finding> checkSite(const Site& site) {
    QVector<Finding> found;
    // Root passes permission tests that would stop an operator, so the ok lines below would say
    // little about the operator's account. The checks still run.
    if (::geteuid() == 0)
        found << warning(QStringLiteral("用户 root"),
                         QStringLiteral("root 不受权限限制，结果不代表操作员：请用 sudo -u 操作员 "
                                        "dispatch-console --check"));
    found << checkDataDirectory(site.dataDir);
    // Without a directory there are no files to look at, and checkDataDirectory has already
    // reported that. The remaining checks run either way.
    if (QFileInfo(site.dataDir).isDir()) found << checkDataFiles(site.dataDir);
    found << checkSerialPorts(site.dataDir, site.lockDirectories);
    found << checkSound(site.soundOutputs);
    found << checkTranslations(site.translationsDir);
    found << checkSqlite();
    found << checkRoom(site.dataDir, site.hostName);
    return found;
}

QString lineOf(const Finding& finding) {
    // The marks are indexed by the numeric value of Level, so they must stay in the order Ok,
    // Warning, Error; a new level needs its mark at the same position.
    static const QString marks[] = {QStringLiteral("正常"), QStringLiteral("警告"),
                                    QStringLiteral("错误")};
    return QStringLiteral("%1  %2：%3")
        .arg(marks[static_cast<int>(finding.level)], finding.subject, finding.detail);
}

QString summaryOf(const QVector<Finding>& findings) {
    int errors = 0;
    int warnings = 0;
    for (const Finding& f : findings) {
        // Each comparison adds 1 when true and 0 when false. Ok findings are not counted, so an
        // empty list reads as all normal.
        errors += f.level == Level::Error;
        warnings += f.level == Level::Warning;
    }
    if (errors == 0 && warnings == 0) return QStringLiteral("检查结果：全部正常");
    return QStringLiteral("检查结果：%1 项错误，%2 项警告").arg(errors).arg(warnings);
}

int exitStatus(const QVector<Finding>& findings) {
    for (const Finding& f : findings)
        if (f.level == Level::Error) return 1;
    return 0;
}

}  // namespace site_check
