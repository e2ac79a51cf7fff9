// switch-sim --group and --mode, read before any terminal is made: a group that is not there is
// named, a mode that would give the line to others or take it from the simulator's user refused.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "terminal_access.h"

namespace switchsim {
namespace {

QString ownGroupName() {
    const group* g = ::getgrgid(::getegid());
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(::getegid());
}

TEST(TerminalAccessOptions, GroupAndModeAreReadOrRefusedByName) {
    const QString own = ownGroupName();
    const struct {
        QString group;
        QString mode;
        bool accepted;
        int modeBits;  // -1: left as the system makes it
        QString inError;
    } cases[] = {
        {{}, {}, true, -1, {}},
        // A group alone opens the line to it as a serial device is: 0660.
        {own, {}, true, 0660, {}},
        {QString::number(::getegid()), {}, true, 0660, {}},
        {own, QStringLiteral("0640"), true, 0640, {}},
        {{}, QStringLiteral("0660"), true, 0660, {}},
        {{}, QStringLiteral("660"), true, 0660, {}},
        {{}, QStringLiteral("0620"), true, 0620, {}},
        {{}, QStringLiteral("0600"), true, 0600, {}},
        {QStringLiteral("no-such-group-here"), {}, false, 0, QStringLiteral("no-such-group-here")},
        {{}, QStringLiteral("0666"), false, 0, QStringLiteral("--mode 0666")},
        {{}, QStringLiteral("0644"), false, 0, QStringLiteral("--mode 0644")},
        {{}, QStringLiteral("0460"), false, 0, QStringLiteral("--mode 0460")},
        {{}, QStringLiteral("0670"), false, 0, QStringLiteral("--mode 0670")},
        {{}, QStringLiteral("2660"), false, 0, QStringLiteral("--mode 2660")},
        {{}, QStringLiteral("06600"), false, 0, QStringLiteral("--mode 06600")},
        {{}, QStringLiteral("rw-rw----"), false, 0, QStringLiteral("--mode rw-rw----")},
    };
    for (const auto& c : cases) {
        QString error;
        const std::optional<TerminalAccess> access = parseTerminalAccess(c.group, c.mode, &error);
        const std::string name = (c.group + u'/' + c.mode).toStdString();
        ASSERT_EQ(access.has_value(), c.accepted) << name << ": " << error.toStdString();
        if (!c.accepted) {
            EXPECT_TRUE(error.contains(c.inError)) << name << ": " << error.toStdString();
            continue;
        }
        EXPECT_EQ(access->mode.has_value(), c.modeBits >= 0) << name;
        if (access->mode) EXPECT_EQ(static_cast<int>(*access->mode), c.modeBits) << name;
        EXPECT_EQ(access->group.has_value(), !c.group.isEmpty()) << name;
        if (access->group) EXPECT_EQ(*access->group, ::getegid()) << name;
    }
}

}  // namespace
}  // namespace switchsim
