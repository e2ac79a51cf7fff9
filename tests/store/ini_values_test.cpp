// console.ini keys set by the console (a service code's hash, the display) change their own lines
// only: the installer's comments, order and values stay as written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "store/install_settings.h"

namespace {

// Checks that setIniValues edits an INI file as text: lines of the given keys are rewritten,
// missing keys or a missing section are added, and all else keeps its bytes. Each case gives the
// file before and after the same call, which sets two keys in the display section. The values are
// then read through iniText as well, so that writer and reader are shown to agree. Further tests
// cover values that must be refused and the file's permissions.
struct IniCase {
    const char* name;
    const char* before;  // nullptr: no file
    const char* after;
};

class IniValues : public testing::TestWithParam<IniCase> {};

// The marker text keeps a file that cannot be opened apart from an empty one in the comparisons.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

TEST_P(IniValues, ChangeOnlyTheirOwnLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.ini"));
    // A null pointer means the file is not created, while an empty string creates a file of zero
    // bytes; both must end up with the same text.
    if (GetParam().before) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(GetParam().before);
    }
    ASSERT_TRUE(store::setIniValues(path, QStringLiteral("display"),
                                    {{QStringLiteral("scheme"), QStringLiteral("night")},
                                     {QStringLiteral("textSize"), QStringLiteral("150")}}));
    EXPECT_EQ(readAll(path), QByteArray(GetParam().after));
    EXPECT_EQ(store::iniText(path, QStringLiteral("display/scheme")), QStringLiteral("night"));
    EXPECT_EQ(store::iniText(path, QStringLiteral("display/textSize")), QStringLiteral("150"));
    // No helper file with this suffix may remain beside the settings once the call is done.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
}

// Replaced keys keep their place in the file, whatever their order in the call, but "textSize =
// 100" loses the spaces around its equals sign. An added key goes after the section's last key,
// ahead of the blank line and comment that belong to the next section. Line breaks follow the
// file: CRLF stays CRLF, and a file without a final break gets none.
INSTANTIATE_TEST_SUITE_P(
    Files, IniValues,
    testing::Values(
        IniCase{"NoFile", nullptr, "[display]\nscheme=night\ntextSize=150\n"},
        IniCase{"EmptyFile", "", "[display]\nscheme=night\ntextSize=150\n"},
        IniCase{"OtherSectionsKept", "; site\n[central]\nurl=postgresql://c@h1:5432,h2:5432/room\n",
                "; site\n[central]\nurl=postgresql://c@h1:5432,h2:5432/room\n\n[display]\n"
                "scheme=night\ntextSize=150\n"},
        IniCase{"KeysReplacedInPlace",
                "[display]\ntextSize = 100\n; chosen on the "
                "hub\nscheme=standard\n[serial]\nport1=/dev/ttyS0\n",
                "[display]\ntextSize=150\n; chosen on the "
                "hub\nscheme=night\n[serial]\nport1=/dev/ttyS0\n"},
        IniCase{"MissingKeyAddedBeforeTheNextSectionsComments",
                "[display]\nscheme=contrast\n\n; serial ports\n[serial]\nport1=/dev/ttyUSB0\n",
                "[display]\nscheme=night\ntextSize=150\n\n; serial "
                "ports\n[serial]\nport1=/dev/ttyUSB0\n"},
        IniCase{"NoBreakAtTheEnd", "[install]\nbanner=调度台",
                "[install]\nbanner=调度台\n\n[display]\nscheme=night\ntextSize=150"},
        IniCase{"WindowsLineBreaks", "[display]\r\nscheme=standard\r\n",
                "[display]\r\nscheme=night\r\ntextSize=150\r\n"}),
    [](const testing::TestParamInfo<IniCase>& info) { return std::string(info.param.name); });

TEST(IniValues, RefuseWhatWouldNotReadBackAsWrittenAndLeaveTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[access]\nidentServiceCode=x\n");
    f.close();
    // Each value holds something an INI reader may treat as syntax or strip: a separator, a line
    // break, quotes, a leading space, a type prefix, a comment sign or an escape.
    for (const QString& bad :
         {QStringLiteral("a,b"), QStringLiteral("a\nb"), QStringLiteral("\"a\""),
          QStringLiteral(" a"), QStringLiteral("@Variant(x)"), QStringLiteral("a;b"),
          QStringLiteral("a\\b")})
        EXPECT_FALSE(store::setIniValues(path, QStringLiteral("access"),
                                         {{QStringLiteral("zoneServiceCode"), bad}}))
            << qPrintable(bad);
    // A refusal has to come before any writing, so the file is still the same byte for byte.
    EXPECT_EQ(readAll(path), QByteArray("[access]\nidentServiceCode=x\n"));
    // A service code's hash (base64 with "$", "+", "/" and "=") reads back as written.
    const QString hash = QStringLiteral("pbkdf2-sha256$200000$q+8/Zw==$3Jb/+T0=");
    ASSERT_TRUE(store::setIniValues(path, QStringLiteral("access"),
                                    {{QStringLiteral("zoneServiceCode"), hash}}));
    EXPECT_EQ(store::iniText(path, QStringLiteral("access/zoneServiceCode")), hash);
    // Adding a key to the section leaves the one already there readable.
    EXPECT_EQ(store::iniText(path, QStringLiteral("access/identServiceCode")), QStringLiteral("x"));
}

TEST(IniValues, KeepTheFilesPermissions) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("console.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Group access is included because a newly created file would often lack it, so replacing the
    // file without copying its mode would show.
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    ASSERT_TRUE(store::setIniValues(path, QStringLiteral("display"),
                                    {{QStringLiteral("scheme"), QStringLiteral("night")}}));
    // The mask leaves out the bits Qt reports for the current user, and it includes access for
    // others so that gaining it would fail the test.
    EXPECT_EQ(QFile::permissions(path) & (mode | QFile::ReadOther | QFile::WriteOther), mode);
}

}  // namespace
