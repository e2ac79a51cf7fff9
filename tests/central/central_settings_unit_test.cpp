// console.ini [central]: the url read into connection settings, and what is refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "central/central_settings.h"

namespace {

struct UrlCase {
    const char* name;
    const char* url;
    const char* hosts;  // comma-separated, as the client library takes them
    const char* ports;
    const char* database;
    const char* user;
    const char* options;  // nullptr: refused
};

void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class CentralUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(CentralUrl, ReadsTheServerOrRefusesTheUrl) {
    const UrlCase& c = GetParam();
    const central::CentralSettings s = central::parseCentralUrl(QString::fromUtf8(c.url));
    if (!c.options) {
        EXPECT_FALSE(s.error.isEmpty());
        EXPECT_FALSE(s.enabled);
        return;
    }
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.hosts.join(u','), QString::fromUtf8(c.hosts));
    QStringList ports;
    for (int port : s.ports) ports << QString::number(port);
    EXPECT_EQ(ports.join(u','), QString::fromUtf8(c.ports));
    EXPECT_EQ(s.database, QString::fromUtf8(c.database));
    EXPECT_EQ(s.user, QString::fromUtf8(c.user));
    EXPECT_EQ(s.connectOptions, QString::fromUtf8(c.options));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CentralUrl,
    ::testing::Values(
        UrlCase{"HostPortDb", "postgresql://console@db.room:6543/dispatch", "db.room", "6543",
                "dispatch", "console", "connect_timeout=5"},
        UrlCase{"DefaultPort", "postgres://console@10.0.0.5/dispatch", "10.0.0.5", "5432",
                "dispatch", "console", "connect_timeout=5"},
        UrlCase{"SslModePassedThrough",
                "postgresql://console@db/dispatch?sslmode=verify-full&connect_timeout=3", "db",
                "5432", "dispatch", "console", "sslmode=verify-full;connect_timeout=3"},
        UrlCase{"SocketDirectory", "postgresql://console@/dispatch?host=/run/postgresql",
                "/run/postgresql", "5432", "dispatch", "console", "connect_timeout=5"},
        UrlCase{"PrimaryAndStandby",
                "postgresql://console@h1:5432,h2:5433/dispatch?target_session_attrs=read-write",
                "h1,h2", "5432,5433", "dispatch", "console",
                "target_session_attrs=read-write;connect_timeout=5"},
        UrlCase{"StandbyOnTheDefaultPort", "postgresql://console@10.0.0.5,10.0.0.6:6000/room",
                "10.0.0.5,10.0.0.6", "5432,6000", "room", "console", "connect_timeout=5"},
        UrlCase{"BracketedAddress", "postgresql://console@[fd00::5]:5433/room", "fd00::5",
                "5433", "room", "console", "connect_timeout=5"},
        UrlCase{"KeepaliveOverridden", "postgresql://console@db/room?keepalives_idle=30", "db",
                "5432", "room", "console", "keepalives_idle=30;connect_timeout=5"},
        UrlCase{"PasswordRefused", "postgresql://console:secret@db/dispatch", "", "", "", "",
                nullptr},
        UrlCase{"UnknownOptionRefused", "postgresql://console@db/dispatch?options=-c%20x", "", "",
                "", "", nullptr},
        UrlCase{"OptionThatWouldStartAnotherRefused",
                "postgresql://console@db/dispatch?sslmode=disable%3Bhost%3Devil", "", "", "", "",
                nullptr},
        UrlCase{"HostThatWouldStartAnOptionRefused",
                "postgresql://console@db%27%20sslmode%3Ddisable/dispatch", "", "", "", "",
                nullptr},
        UrlCase{"EmptyServerInAListRefused", "postgresql://console@h1,,h2/dispatch", "", "", "",
                "", nullptr},
        UrlCase{"PortOutOfRangeRefused", "postgresql://console@h1:70000/dispatch", "", "", "", "",
                nullptr},
        UrlCase{"NoDatabaseRefused", "postgresql://console@db/", "", "", "", "", nullptr},
        UrlCase{"OtherSchemeRefused", "mysql://console@db/dispatch", "", "", "", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CentralSettings, ConsoleNameDefaultsToHostAndKeyboardAndNoUrlMeansNoRoom) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("console.ini"));
    EXPECT_FALSE(central::readCentralSettings(ini, 2, QStringLiteral("pc7")).enabled);
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("central/url"), QStringLiteral("postgresql://console@db/room"));
    }
    const central::CentralSettings named =
        central::readCentralSettings(ini, 2, QStringLiteral("pc7"));
    EXPECT_TRUE(named.enabled);
    EXPECT_EQ(named.console, QStringLiteral("pc7-2"));
    EXPECT_EQ(named.keyboard, 2);
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("central/console"), QStringLiteral("调度一席"));
        s.setValue(QStringLiteral("central/url"), QStringLiteral("postgresql://c:pw@db/room"));
    }
    const central::CentralSettings refused =
        central::readCentralSettings(ini, 2, QStringLiteral("pc7"));
    EXPECT_TRUE(refused.enabled) << "set but unusable is shown, not ignored";
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(refused.console, QStringLiteral("调度一席"));
}

// console.ini as a person writes it: values with commas, quotes and stray keys.
struct IniCase {
    const char* name;
    const char* central;  // the [central] section's lines
    const char* hosts;    // nullptr: refused, with `why` in the error
    const char* console;
    const char* why;
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class CentralIni : public ::testing::TestWithParam<IniCase> {};

TEST_P(CentralIni, ReadsKeysAsWrittenAndNamesWhatCannotBeUsed) {
    const IniCase& c = GetParam();
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("console.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[serial]\nport1=/dev/ttyS0\n\n[central]\n");
        file.write(c.central);
    }
    const central::CentralSettings s = central::readCentralSettings(ini, 3, QStringLiteral("pc9"));
    EXPECT_TRUE(s.enabled) << "set is never silently off";
    if (!c.hosts) {
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.why))) << s.error.toStdString();
        return;
    }
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_EQ(s.hosts.join(u','), QString::fromUtf8(c.hosts));
    EXPECT_EQ(s.console, QString::fromUtf8(c.console));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CentralIni,
    ::testing::Values(
        IniCase{"CommaInUrlKeepsBothServers",
                "url=postgresql://c@h1:5432,h2:5432/room?target_session_attrs=read-write\n",
                "h1,h2", "pc9-3", ""},
        IniCase{"CommaInNameKeepsTheName",
                "url=postgresql://c@db/room\nconsole=调度台, 北区\n", "db", "调度台, 北区", ""},
        IniCase{"QuotedNameAsQSettingsWritesIt",
                "url=postgresql://c@db/room\nconsole=\"一席,二席\"\n", "db", "一席,二席", ""},
        IniCase{"MisspeltKeyNamed", "ulr=postgresql://c@db/room\n", nullptr, "",
                "ulr"},
        IniCase{"UnknownKeyBesideUrlNamed", "url=postgresql://c@db/room\npassword=x\n", nullptr,
                "", "password"},
        IniCase{"ControlCharacterInNameRefused",
                "url=postgresql://c@db/room\nconsole=a\\tb\n", nullptr, "", "console"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
