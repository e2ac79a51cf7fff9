// console.ini [central]: the url read into connection settings, and what is refused.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "central/central_settings.h"

namespace {

struct UrlCase {
    const char* name;
    const char* url;
    const char* host;
    int port;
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
    EXPECT_EQ(s.host, QString::fromUtf8(c.host));
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.database, QString::fromUtf8(c.database));
    EXPECT_EQ(s.user, QString::fromUtf8(c.user));
    EXPECT_EQ(s.connectOptions, QString::fromUtf8(c.options));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, CentralUrl,
    ::testing::Values(
        UrlCase{"HostPortDb", "postgresql://console@db.room:6543/dispatch", "db.room", 6543,
                "dispatch", "console", "connect_timeout=5"},
        UrlCase{"DefaultPort", "postgres://console@10.0.0.5/dispatch", "10.0.0.5", 5432, "dispatch",
                "console", "connect_timeout=5"},
        UrlCase{"SslModePassedThrough",
                "postgresql://console@db/dispatch?sslmode=verify-full&connect_timeout=3", "db",
                5432, "dispatch", "console", "sslmode=verify-full;connect_timeout=3"},
        UrlCase{"SocketDirectory", "postgresql://console@/dispatch?host=/run/postgresql",
                "/run/postgresql", 5432, "dispatch", "console", "connect_timeout=5"},
        UrlCase{"PasswordRefused", "postgresql://console:secret@db/dispatch", "", 0, "", "",
                nullptr},
        UrlCase{"UnknownOptionRefused", "postgresql://console@db/dispatch?options=-c%20x", "", 0,
                "", "", nullptr},
        UrlCase{"OptionThatWouldStartAnotherRefused",
                "postgresql://console@db/dispatch?sslmode=disable%3Bhost%3Devil", "", 0, "", "",
                nullptr},
        UrlCase{"NoDatabaseRefused", "postgresql://console@db/", "", 0, "", "", nullptr},
        UrlCase{"OtherSchemeRefused", "mysql://console@db/dispatch", "", 0, "", "", nullptr}),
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

}  // namespace
