// The room's store against servers set up as a site sets them up: a server with passwords and TLS
// that refuses in every way an installer meets (each refusal named), the manual's recipe word for
// word (the schema applied by the administrator with psql, the consoles' role with the rights it
// needs), a room of the first schema upgraded, and a primary failed over to a standby that lagged.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "central/central_sync.h"
#include "room_fixture.h"
#include "support/pg_server.h"
#include "support/run_until.h"
#include "support/tcp_proxy.h"

namespace {

using central::CentralSync;
using central::ServerStatus;
using testing_support::LocalHistory;
using testing_support::PgServer;
using testing_support::TcpProxy;

bool waitUntil(const std::function<bool()>& done, int deadlineMs = 30000) {
    return testing_support::runSteps(done, deadlineMs, 20);
}

bool runTool(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// Files the server reads must belong to the user it runs as.
void giveToServer(const QString& path) {
    if (::geteuid() != 0) return;
    const passwd* user = ::getpwnam("postgres");
    if (!user) user = ::getpwnam("nobody");
    if (user) (void)::chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid);
}

// A self-signed certificate for `name`, as Debian's server makes one at install time.
bool makeCertificate(const QString& dir, const QString& base, const QString& name) {
    return runTool(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:") + name,
                    QStringLiteral("-keyout"), QDir(dir).filePath(base + QStringLiteral(".key")),
                    QStringLiteral("-out"), QDir(dir).filePath(base + QStringLiteral(".crt"))});
}

// A server as a site runs it: TLS, passwords over the network, a role the administrator made.
class SiteServer : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new PgServer;
        certs_ = new QTemporaryDir;
        if (!PgServer::available()) {
            startError_ = QStringLiteral("no PostgreSQL server here");
            return;
        }
        port_ = TcpProxy::freePort();
        const QString dir = server_->directory();
        if (!makeCertificate(dir, QStringLiteral("server"), QStringLiteral("localhost")) ||
            !makeCertificate(certs_->path(), QStringLiteral("other"), QStringLiteral("localhost"))) {
            startError_ = QStringLiteral("openssl could not make a certificate");
            return;
        }
        ::chmod(QDir(dir).filePath(QStringLiteral("server.key")).toLocal8Bit().constData(), 0600);
        giveToServer(QDir(dir).filePath(QStringLiteral("server.key")));
        giveToServer(QDir(dir).filePath(QStringLiteral("server.crt")));
        server_->listenOnTcp(
            port_,
            {QStringLiteral("ssl = on"),
             QStringLiteral("ssl_cert_file = '%1/server.crt'").arg(dir),
             QStringLiteral("ssl_key_file = '%1/server.key'").arg(dir),
             QStringLiteral("password_encryption = scram-sha-256")},
            {QStringLiteral("host all refused 127.0.0.1/32 reject"),
             QStringLiteral("host all ghost 127.0.0.1/32 trust"),
             QStringLiteral("hostssl all all 127.0.0.1/32 scram-sha-256"),
             QStringLiteral("host all all 127.0.0.1/32 reject")});
        if (!server_->start()) {
            startError_ = server_->error();
            return;
        }
        for (const char* sql :
             {"CREATE ROLE console LOGIN PASSWORD 'right'", "CREATE ROLE refused LOGIN",
              "CREATE DATABASE dispatch_room"})
            if (!server_->sql(QString::fromLatin1(sql))) startError_ = server_->error();
        for (const char* database : {"dispatch_room", "refusals"}) {
            if (qstrcmp(database, "refusals") == 0 &&
                !server_->sql(QStringLiteral("CREATE DATABASE refusals")))
                startError_ = server_->error();
            if (!server_->sql(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"),
                              QString::fromLatin1(database)))
                startError_ = server_->error();
        }
        // The refusals are tried on a database whose schema is in place; the recipe's own test
        // applies it to dispatch_room from nothing.
        QString output;
        if (startError_.isEmpty() && !applyRecipeSchema(&output, QStringLiteral("refusals")))
            startError_ = output;
    }
    static void TearDownTestSuite() {
        delete server_;
        delete certs_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString(); }
    void TearDown() override { qunsetenv("PGPASSFILE"); }

    // The operator's password file, as the manual has the installer write it.
    void passwordFile(const QString& password) {
        const QString path = home_.filePath(QStringLiteral("pgpass"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("*:%1:*:console:%2\n").arg(port_).arg(password).toUtf8());
        file.close();
        ::chmod(path.toLocal8Bit().constData(), 0600);
        qputenv("PGPASSFILE", path.toLocal8Bit());
    }
    static QString serverCertificate() {
        return QDir(server_->directory()).filePath(QStringLiteral("server.crt"));
    }
    static QString url(const QString& role, const QString& host, const QString& database,
                       const QString& options) {
        return QStringLiteral("postgresql://%1@%2:%3/%4?%5")
            .arg(role, host)
            .arg(port_)
            .arg(database, options);
    }
    // The psql script --room-schema prints, run as the administrator.
    static bool applyRecipeSchema(QString* output,
                                  const QString& database = QStringLiteral("dispatch_room")) {
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("room-schema.sql"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(central::roomSchemaScript().toUtf8());
        file.close();
        return runTool(QStringLiteral("psql"),
                       {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
                        QStringLiteral("console_role=console"), QStringLiteral("-h"),
                        server_->socketDir(), QStringLiteral("-p"), QString::number(port_),
                        QStringLiteral("-U"), PgServer::kSuperuser, QStringLiteral("-d"),
                        database, QStringLiteral("-f"), script},
                       output);
    }

    QTemporaryDir home_;
    static inline PgServer* server_ = nullptr;
    static inline QTemporaryDir* certs_ = nullptr;
    static inline int port_ = 0;
    static inline QString startError_;
};

struct RefusalCase {
    const char* name;
    const char* role;
    const char* host;
    const char* database;
    const char* options;  // %1: the server's certificate, %2: another one
    const char* password;  // nullptr: no password file entry
    ServerStatus expected;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusals : public SiteServer, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, EachRefusalIsNamed) {
    const RefusalCase& c = GetParam();
    if (c.password)
        passwordFile(QString::fromUtf8(c.password));
    else
        qputenv("PGPASSFILE", home_.filePath(QStringLiteral("none")).toLocal8Bit());
    const QString options =
        QString::fromUtf8(c.options)
            .replace(QStringLiteral("%1"), serverCertificate())
            .replace(QStringLiteral("%2"), QDir(certs_->path()).filePath(QStringLiteral("other.crt")));
    central::CentralSettings s = central::parseCentralUrl(
        url(QString::fromUtf8(c.role), QString::fromUtf8(c.host), QString::fromUtf8(c.database),
            options));
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    s.console = QStringLiteral("pc1-1");
    central::StatementGuard guard;
    central::RoomServer room(s, QStringLiteral("refusal-") + QString::fromUtf8(c.name),
                             QStringLiteral("test"), guard);
    EXPECT_EQ(room.connect(), c.expected) << room.lastError().toStdString();
    if (c.expected != ServerStatus::Ok) {
        EXPECT_FALSE(central::statusText(c.expected).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Site, Refusals,
    ::testing::Values(
        RefusalCase{"WrongPassword", "console", "localhost", "refusals",
                    "sslmode=verify-full&sslrootcert=%1", "wrong",
                    ServerStatus::PasswordRefused},
        RefusalCase{"NoPasswordFile", "console", "localhost", "refusals",
                    "sslmode=verify-full&sslrootcert=%1", nullptr, ServerStatus::PasswordRefused},
        RefusalCase{"NoSuchDatabase", "console", "localhost", "dispatch_rooms",
                    "sslmode=verify-full&sslrootcert=%1", "right", ServerStatus::NoSuchDatabase},
        RefusalCase{"NoSuchRole", "ghost", "localhost", "refusals", "sslmode=disable",
                    nullptr, ServerStatus::NoSuchRole},
        RefusalCase{"NotInPgHba", "refused", "localhost", "refusals", "sslmode=disable",
                    nullptr, ServerStatus::NotAllowed},
        RefusalCase{"CertificateOfAnotherServer", "console", "localhost", "refusals",
                    "sslmode=verify-full&sslrootcert=%2", "right",
                    ServerStatus::CertificateUntrusted},
        RefusalCase{"CertificateForAnotherName", "console", "127.0.0.1", "refusals",
                    "sslmode=verify-full&sslrootcert=%1", "right",
                    ServerStatus::CertificateUntrusted},
        RefusalCase{"TheManualsConnection", "console", "localhost", "refusals",
                    "sslmode=verify-full&sslrootcert=%1", "right", ServerStatus::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SiteServer, TheManualsRecipeWorksAsWrittenAndTheConsoleSaysWhyWhenRefused) {
    // The administrator applies the schema with psql, twice by mistake: the second run changes
    // nothing.
    QString output;
    ASSERT_TRUE(applyRecipeSchema(&output)) << output.toStdString();
    ASSERT_TRUE(applyRecipeSchema(&output)) << output.toStdString();
    EXPECT_EQ(server_->number(QStringLiteral("SELECT max(version) FROM room_schema_version"),
                              QStringLiteral("dispatch_room")),
              central::kSchemaVersion);

    // The consoles' role, with only the rights the script gave it, sends.
    passwordFile(QStringLiteral("wrong"));
    QTemporaryDir dir;
    LocalHistory history(dir.path());
    history.events(4);
    central::CentralSettings s = central::parseCentralUrl(
        url(QStringLiteral("console"), QStringLiteral("localhost"),
            QStringLiteral("dispatch_room"),
            QStringLiteral("sslmode=verify-full&sslrootcert=") + serverCertificate()));
    s.console = QStringLiteral("pc1-1");
    central::SyncOptions options;
    options.dataDir = dir.path();
    options.retryMs = 100;
    options.maxRetryMs = 200;
    CentralSync sync(s, options);
    QSignalSpy changes(&sync, &CentralSync::statusChanged);
    sync.start({});
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::PasswordRefused; }));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_TRUE(changes.last()[1].toString().contains(QStringLiteral("password")))
        << "the journal gets the server's words: " << changes.last()[1].toString().toStdString();

    // The installer mends ~/.pgpass; the console gets in by itself.
    passwordFile(QStringLiteral("right"));
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok && sync.syncNow() == 0; }));
    EXPECT_EQ(server_->number(QStringLiteral("SELECT count(*) FROM room_event"),
                              QStringLiteral("dispatch_room")),
              4);
}

TEST(RoomUpgrade, ARoomOfTheFirstSchemaIsUpgradedAndKeepsItsRows) {
    PgServer server;
    ASSERT_TRUE(PgServer::available() && server.start()) << server.error().toStdString();
    QFile first(QStringLiteral(":/central/001_room.sql"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(server.sql(QString::fromUtf8(first.readAll()))) << server.error().toStdString();
    ASSERT_TRUE(server.sql(QStringLiteral(
        "CREATE TABLE room_schema_version (version integer PRIMARY KEY, applied_at timestamptz "
        "NOT NULL DEFAULT now()); INSERT INTO room_schema_version VALUES (1);"
        "INSERT INTO room_event (console, keyboard, seq, at, kind, port, detail) SELECT 'pc1-1', "
        "1, g, now(), 10, -1, 'old ' || g FROM generate_series(1, 3) g;"
        "INSERT INTO room_missed_return (console, keyboard, seq, port, missed_at, returned_at) "
        "VALUES ('pc2-2', 2, 4, 17, now() - interval '1 minute', now())")))
        << server.error().toStdString();

    QTemporaryDir dir;
    LocalHistory history(dir.path());
    history.events(2, QStringLiteral("new "));
    central::CentralSettings s = central::parseCentralUrl(server.url(PgServer::kSuperuser));
    s.console = QStringLiteral("pc1-1");
    central::SyncOptions options;
    options.dataDir = dir.path();
    CentralSync sync(s, options);
    QSignalSpy returns(&sync, &CentralSync::returnsArrived);
    sync.start({});
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok && sync.syncNow() == 0; }));
    EXPECT_EQ(server.number(QStringLiteral("SELECT max(version) FROM room_schema_version")),
              central::kSchemaVersion);
    EXPECT_EQ(server.number(QStringLiteral("SELECT count(*) FROM room_event")), 5);
    EXPECT_EQ(server.number(QStringLiteral("SELECT count(DISTINCT console_id) FROM room_event")), 2)
        << "the old rows keep one identity of their own";
    ASSERT_TRUE(waitUntil([&] { return !returns.isEmpty(); }, 10000))
        << "an old return from another console still shows";
}

// A primary with a streaming standby, asynchronous, its WAL receiver paused when the primary dies:
// the standby lacks the last rows the old primary acknowledged, and only the re-send after the
// reconnect brings them.
TEST(RoomFailover, NothingAcknowledgedIsLostWhenAStandbyThatLaggedTakesOver) {
    PgServer primary;
    PgServer standby;
    ASSERT_TRUE(PgServer::available()) << "no PostgreSQL server here";
    const int primaryPort = TcpProxy::freePort();
    int standbyPort = TcpProxy::freePort();
    if (standbyPort == primaryPort) ++standbyPort;
    primary.listenOnTcp(primaryPort, {QStringLiteral("wal_level = replica")});
    ASSERT_TRUE(primary.start()) << primary.error().toStdString();
    ASSERT_TRUE(standby.startAsStandbyOf(primary, standbyPort)) << standby.error().toStdString();

    QTemporaryDir dir;
    LocalHistory history(dir.path());
    central::CentralSettings s = central::parseCentralUrl(
        QStringLiteral("postgresql://postgres@127.0.0.1:%1,127.0.0.1:%2/postgres"
                       "?target_session_attrs=read-write&connect_timeout=2")
            .arg(primaryPort)
            .arg(standbyPort));
    ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    s.console = QStringLiteral("pc1-1");
    central::SyncOptions options;
    options.dataDir = dir.path();
    options.pollMs = 50;
    options.retryMs = 100;
    options.maxRetryMs = 300;
    CentralSync sync(s, options);
    sync.start({});
    history.events(20, QStringLiteral("before "));
    auto onPrimary = [&] { return primary.number(QStringLiteral("SELECT count(*) FROM room_event")); };
    auto onStandby = [&] { return standby.number(QStringLiteral("SELECT count(*) FROM room_event")); };
    ASSERT_TRUE(waitUntil([&] { return sync.syncNow() == 0 && onPrimary() == 20 && onStandby() == 20; }));

    // The standby stops receiving; the primary acknowledges ten more rows, then dies.
    const qint64 receiver =
        standby.number(QStringLiteral("SELECT pid FROM pg_stat_wal_receiver"));
    ASSERT_GT(receiver, 0) << standby.error().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(receiver), SIGSTOP), 0);
    history.events(10, QStringLiteral("acknowledged "));
    ASSERT_TRUE(waitUntil([&] { return sync.syncNow() == 0 && onPrimary() == 30; }));
    EXPECT_EQ(onStandby(), 20) << "the standby lags";
    primary.kill();
    ::kill(static_cast<pid_t>(receiver), SIGCONT);
    ASSERT_TRUE(standby.promote()) << standby.error().toStdString();

    // The console finds the new primary by itself and sends again what the last minutes sent.
    history.events(5, QStringLiteral("after "));
    EXPECT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok && onStandby() == 35; }, 60000))
        << onStandby();
    EXPECT_EQ(standby.number(QStringLiteral("SELECT count(DISTINCT detail) FROM room_event")), 35);
}

}  // namespace
