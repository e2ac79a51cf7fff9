// The room's lines of dispatch-console --check against a server the test starts: reached or
// refused, the schema's version against the console's, the role's rights, each set up as an
// administrator gets it right or wrong; and the server left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "central/room_server.h"
#include "site_check/site_check.h"
#include "support/pg_server.h"
#include "support/pty_pair.h"

namespace {

using site_check::Finding;
using testing_support::PgServer;

// Runs a helper program to its end, for at most a minute. stdout and stderr are merged, so *output
// also holds the error text, and it is filled on failure as well as on success.
bool runTool(const QString& program, const QStringList& args, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished is also false for a program that could not start. The exit status is looked
    // at before the code because the code means nothing after a crash.
    const bool ok =
        p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// One server serves the whole suite, while the data directory and terminal are new for each test.
// A failed set-up is kept as text in startError_, and SetUp turns that text into a skip.
class RoomLines : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new PgServer;
        if (!PgServer::available()) {
            startError_ = QStringLiteral("no PostgreSQL server here");
            return;
        }
        if (!server_->start()) {
            startError_ = server_->error();
            return;
        }
        // console is the role the script grants, bare gets no grant, and creator later gets CREATE
        // in room_empty alone. Each statement goes in a call of its own: PostgreSQL refuses CREATE
        // DATABASE inside a transaction block.
        for (const char* sql : {"CREATE ROLE console LOGIN", "CREATE ROLE bare LOGIN",
                                "CREATE ROLE creator LOGIN", "CREATE DATABASE room_current",
                                "CREATE DATABASE room_empty", "CREATE DATABASE room_newer"}) {
            if (!server_->sql(QString::fromLatin1(sql))) {
                startError_ = server_->error();
                return;
            }
        }
        QString output;
        // The chain stops at the first step that fails, and the order matters: room_schema_version
        // must exist in room_newer before version 99 is added to it. room_empty gets no schema,
        // just the grant that sets creator apart from console there.
        if (!applySchema(QStringLiteral("room_current"), &output) ||
            !applySchema(QStringLiteral("room_newer"), &output) ||
            !server_->sql(QStringLiteral("INSERT INTO room_schema_version (version) VALUES (99)"),
                          QStringLiteral("room_newer")) ||
            !server_->sql(QStringLiteral("GRANT CREATE ON SCHEMA public TO creator"),
                          QStringLiteral("room_empty")))
            startError_ = output + server_->error();
    }
    // gtest calls this once after the last test of the suite. The pointer is static, so no fixture
    // object would delete the server.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies may take server_ as
        // started and the databases as made.
        if (!startError_.isEmpty()) GTEST_SKIP() << startError_.toStdString();
    }

    // The psql script of --room-schema, run as the administrator, granting the role console.
    static bool applySchema(const QString& database, QString* output) {
        // The directory and the script in it vanish when this function returns. That is late
        // enough, because runTool waits for psql.
        QTemporaryDir scratch;
        const QString script = scratch.filePath(QStringLiteral("room-schema.sql"));
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(central::roomSchemaScript().toUtf8());
        // Closed before psql starts: bytes still in QFile's buffer would be missing from the
        // script psql reads.
        file.close();
        // -X keeps a user's psqlrc out of the run. Without ON_ERROR_STOP psql would go on after a
        // failed statement and still exit with 0, and runTool would report success. console_role
        // is the variable through which the script learns whom to grant.
        return runTool(
            QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
             QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-v"),
             QStringLiteral("console_role=console"), QStringLiteral("-h"), server_->socketDir(),
             QStringLiteral("-p"), QString::number(PgServer::kPort), QStringLiteral("-U"),
             PgServer::kSuperuser, QStringLiteral("-d"), database, QStringLiteral("-f"), script},
            output);
    }

    // A data directory whose console.ini names the role and database, and a serial port.
    QString siteFor(const QString& role, const QString& database) {
        // Each call overwrites the same console.ini, so a site holds just until the next call:
        // check it before asking for another.
        const QString ini = data_.filePath(QStringLiteral("console.ini"));
        QFile file(ini);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Both values go into one arg() call, which fills %1 and %2 in a single pass. In chained
        // calls a percent sequence inside the first value could be taken for a place to fill.
        file.write(QStringLiteral("[serial]\nport1=%1\n[central]\nurl=%2\n")
                       .arg(pty_.slavePath(), server_->url(role, database))
                       .toUtf8());
        return data_.path();
    }

    // The findings become text, so that the table can state mark, subject and detail as an
    // administrator sees them.
    static QStringList lines(const QVector<Finding>& findings) {
        QStringList all;
        for (const Finding& f : findings) all << site_check::lineOf(f);
        return all;
    }

    // Static because SetUpTestSuite runs before a fixture object exists.
    static inline PgServer* server_ = nullptr;
    static inline QString startError_;
    QTemporaryDir data_;
    testing_support::PtyPair pty_;
};

// One row: the role and database written to console.ini, and the lines that must turn up. Lines
// beyond those expected do not fail the row.
struct RoomCase {
    const char* name;
    QString role;
    QString database;
    // Each line expected, by its beginning (mark and subject) and words of its detail.
    QList<QPair<QString, QString>> expected;
};

// Calls checkRoom in the test's own process. The two room_empty rows differ in the role alone:
// console, which may not create tables, gets an error, while creator gets a warning, because the
// schema would be made at the start.
TEST_F(RoomLines, EachSetUpReadsAsAnAdministratorNeedsIt) {
    const RoomCase cases[] = {
        {"the manual's recipe",
         QStringLiteral("console"),
         QStringLiteral("room_current"),
         {{QStringLiteral("正常  中心数据库 console@"), QStringLiteral("已连接")},
          {QStringLiteral("正常  中心数据库结构"), QStringLiteral("第2版")},
          {QStringLiteral("正常  中心数据库角色 console"), QStringLiteral("可读取和添加记录")}}},
        {"a role the schema's script did not grant",
         QStringLiteral("bare"),
         QStringLiteral("room_current"),
         {{QStringLiteral("正常  中心数据库 bare@"), QStringLiteral("已连接")},
          {QStringLiteral("错误  中心数据库结构"), QStringLiteral("无法读取版本")},
          {QStringLiteral("错误  中心数据库角色 bare"),
           QStringLiteral("缺少权限：room_schema_version SELECT、room_schema_version INSERT、"
                          "room_event SELECT")}}},
        {"no schema, and a role that may not make it",
         QStringLiteral("console"),
         QStringLiteral("room_empty"),
         {{QStringLiteral("错误  中心数据库结构"), QStringLiteral("尚未建立，本台需要第2版")},
          {QStringLiteral("错误  中心数据库结构"), QStringLiteral("--room-schema")}}},
        {"no schema, and a role that makes it at the start",
         QStringLiteral("creator"),
         QStringLiteral("room_empty"),
         {{QStringLiteral("警告  中心数据库结构"), QStringLiteral("自动升级")}}},
        {"a schema newer than this console",
         QStringLiteral("console"),
         QStringLiteral("room_newer"),
         {{QStringLiteral("错误  中心数据库结构"), QStringLiteral("第99版，本台只认识到第2版")}}},
        {"a role the server does not have",
         QStringLiteral("nobody_here"),
         QStringLiteral("room_current"),
         {{QStringLiteral("错误  中心数据库 nobody_here@"), QStringLiteral("没有这个角色")}}},
        {"a database the server does not have",
         QStringLiteral("console"),
         QStringLiteral("no_such_room"),
         {{QStringLiteral("错误  中心数据库 console@"), QStringLiteral("没有这个库")}}},
    };
    for (const RoomCase& c : cases) {
        // siteFor rewrites console.ini for this row, and checkRoom is done with it before the next
        // row does the same.
        const QStringList found =
            lines(site_check::checkRoom(siteFor(c.role, c.database), QStringLiteral("pc")));
        for (const auto& [start, words] : c.expected) {
            // Mark, subject and words must meet in one line; halves found in two lines do not
            // count. Two pairs may share a line, as in the row that expects --room-schema. EXPECT
            // lets the later rows run after a miss.
            bool seen = false;
            for (const QString& line : found)
                seen = seen || (line.startsWith(start) && line.contains(words));
            EXPECT_TRUE(seen) << c.name << ": no line " << start.toStdString() << " ... "
                              << words.toStdString() << " in\n"
                              << found.join(u'\n').toStdString();
        }
    }
    // A look changes nothing: the empty room has no tables even after a role that may make them
    // looked at it.
    EXPECT_EQ(server_->number(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename LIKE "
                                             "'room%'"),
                              QStringLiteral("room_empty")),
              0);
}

// The same good set-up through the built program, which adds what the direct call cannot show: the
// options, the printed text and the exit status.
TEST_F(RoomLines, TheProgramOnASiteOfTheRecipeSaysAllIsWellAndExitsZero) {
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited display or platform choice could hide that the check needs a screen, so neither
    // is passed on.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    check.setProcessEnvironment(env);
    check.start(QStringLiteral(DISPATCH_CONSOLE),
                {QStringLiteral("--check"), QStringLiteral("--data-dir"),
                 siteFor(QStringLiteral("console"), QStringLiteral("room_current"))});
    // Fatal, since neither the output nor the exit code means anything while the program still
    // runs.
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString out = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 0)
        << out.toStdString() << check.readAllStandardError().toStdString();
    // Here the whole beginning of the line is compared, with the full-width colon that stands
    // between subject and detail.
    EXPECT_TRUE(out.contains(QStringLiteral("正常  中心数据库结构：第2版"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("正常  中心数据库角色 console：可读取和添加记录")))
        << out.toStdString();
}

}  // namespace
