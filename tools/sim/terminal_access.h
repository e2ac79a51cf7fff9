// Who besides the simulator's user may open its pseudo-terminals: a group and a mode, as a serial
// device has (root:dialout 0660), so that an administrator's simulator serves operators' consoles.
#pragma once

#include <sys/types.h>

#include <QString>
#include <optional>

namespace switchsim {

struct TerminalAccess {
    std::optional<gid_t> group;
    QString groupName;
    std::optional<mode_t> mode;
    bool given() const { return group || mode; }
};

// --group NAME (or a number) and --mode OCTAL, either empty when not given. The mode keeps the
// owner's reading and writing, gives the group at most the same and others nothing: 0600, 0620,
// 0640 or 0660. A group without a mode gets 0660. Nullopt with the reason in *error.
std::optional<TerminalAccess> parseTerminalAccess(const QString& group, const QString& mode,
                                                  QString* error);

// Gives the terminal open as fd (its path for messages) the group and mode; the reason when it
// cannot.
QString applyTerminalAccess(int fd, const QString& path, const TerminalAccess& access);

// The directory the links to the terminals are made in, opened to their --group: that group and
// its listing and search rights, when others cannot already list and enter it. Nothing without a
// group, or with a mode that gives the group nothing. The reason when it cannot.
QString openLinkDirectory(const QString& dir, const TerminalAccess& access);

// The directories above dir that the terminal's group cannot pass through (neither the group nor
// others may search them): the links there stay out of the group's reach.
QStringList closedAncestors(const QString& dir, gid_t group);

}  // namespace switchsim
