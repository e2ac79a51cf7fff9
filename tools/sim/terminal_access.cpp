/*
 * Opens the simulator's pseudo-terminals, and the way to their links, to a chosen group.
 * parseTerminalAccess() turns the two options into a TerminalAccess, which applyTerminalAccess()
 * puts on an open terminal and openLinkDirectory() uses for the directory of links.
 * closedAncestors() changes nothing and lists the directories further up that still bar the group.
 * The two functions that change permissions return an empty string unless a step fails.
 */
#include "terminal_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>

namespace switchsim {

namespace {

constexpr mode_t kOwnerRw = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupRw = S_IRGRP | S_IWGRP;
constexpr mode_t kSerialDeviceMode = kOwnerRw | kGroupRw;

// Reads errno, so it has to run before another call can overwrite it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QByteArray local(const QString& path) { return QFile::encodeName(path); }

}  // namespace

std::optional<TerminalAccess> parseTerminalAccess(const QString& group, const QString& mode,
                                                  QString* error) {
    TerminalAccess access;
    if (!group.isEmpty()) {
        static const QRegularExpression number(QStringLiteral("^[0-9]+$"));
        const QByteArray name = group.toLocal8Bit();
        // A group given in digits is looked up by number and still has to exist. The result points
        // into the C library's storage, so the id and name are copied out below.
        const struct group* found = number.match(group).hasMatch()
                                        ? ::getgrgid(static_cast<gid_t>(group.toUInt()))
                                        : ::getgrnam(name.constData());
        if (!found) {
            *error = QStringLiteral("--group: no group %1 on this system").arg(group);
            return std::nullopt;
        }
        access.group = found->gr_gid;
        access.groupName = QString::fromLocal8Bit(found->gr_name);
        access.mode = kSerialDeviceMode;
    }
    if (!mode.isEmpty()) {
        static const QRegularExpression octal(QStringLiteral("^0?[0-7]{3}$"));
        const auto value = static_cast<mode_t>(mode.toUInt(nullptr, 8));
        // Others never get the line (anyone could talk to the switch); the owner, the simulator's
        // user, always keeps it.
        if (!octal.match(mode).hasMatch() || (value & ~kSerialDeviceMode) != 0 ||
            (value & kOwnerRw) != kOwnerRw) {
            *error = QStringLiteral(
                         "--mode %1: wants 0600, 0620, 0640 or 0660 (the owner reads and writes, "
                         "the group at most that, others nothing)")
                         .arg(mode);
            return std::nullopt;
        }
        // Replaces the 0660 that came with a group. A mode alone is accepted too and leaves the
        // group unset.
        access.mode = value;
    }
    return access;
}

QString applyTerminalAccess(int fd, const QString& path, const TerminalAccess& access) {
    // The uid of -1 leaves the owner unchanged. The group goes first, so a failure returns before
    // the mode can give rights to whatever group the terminal had.
    if (access.group && ::fchown(fd, static_cast<uid_t>(-1), *access.group) != 0)
        return QStringLiteral(
                   "cannot give %1 to the group %2 (root or a member of the group "
                   "can): %3")
            .arg(path, access.groupName, systemError());
    if (access.mode && ::fchmod(fd, *access.mode) != 0)
        return QStringLiteral("cannot set the mode of %1: %2").arg(path, systemError());
    return {};
}

QString openLinkDirectory(const QString& dir, const TerminalAccess& access) {
    constexpr mode_t groupEnters = S_IRGRP | S_IXGRP;
    constexpr mode_t othersEnter = S_IROTH | S_IXOTH;
    // Without a group of its own the terminals keep the system's, which nobody is meant to use.
    if (!access.group || !access.mode || (*access.mode & kGroupRw) == 0) return {};
    const gid_t terminalGroup = *access.group;
    struct stat st {};
    if (::stat(local(dir).constData(), &st) != 0)
        return QStringLiteral("cannot look at %1: %2").arg(dir, systemError());
    // Both bits are needed: 0755 is enough, while 0711 lets others enter but not list, so the
    // group is checked next.
    if ((st.st_mode & othersEnter) == othersEnter) return {};
    if (st.st_gid == terminalGroup && (st.st_mode & groupEnters) == groupEnters) return {};
    // Masking with 07777 drops the file type and keeps the existing permissions, so 0700 becomes
    // 0750.
    if (::chown(local(dir).constData(), static_cast<uid_t>(-1), terminalGroup) != 0 ||
        ::chmod(local(dir).constData(), (st.st_mode & 07777) | groupEnters) != 0)
        return QStringLiteral("cannot open the link directory %1 to the terminals' group: %2")
            .arg(dir, systemError());
    return {};
}

QStringList closedAncestors(const QString& dir, gid_t group) {
    QStringList closed;
    QString path = QDir(dir).absolutePath();
    while (path != QStringLiteral("/")) {
        // Stepping up first leaves out dir itself and takes in the root: /a/b/c leads to /a/b, /a
        // and /. It also means that a directory stat() fails on is skipped without stopping the
        // climb.
        path = QFileInfo(path).absolutePath();
        struct stat st {};
        if (::stat(local(path).constData(), &st) != 0) continue;
        const bool passable =
            (st.st_mode & S_IXOTH) || (st.st_gid == group && (st.st_mode & S_IXGRP));
        if (!passable) closed << path;
    }
    return closed;
}

}  // namespace switchsim
