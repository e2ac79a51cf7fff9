// A PostgreSQL server of the test's own: initdb into a temporary directory, a Unix socket there and
// no network, run as an unprivileged user when the test runs as root (the server refuses root).
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

namespace testing_support {

class PgServer {
  public:
    static inline const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
    static constexpr int kPort = 5432;  // only names the socket file in our own directory
    static inline const QString kSuperuser = QStringLiteral("postgres");

    ~PgServer() { stop(); }

    static bool available() { return QFile::exists(kBin + QStringLiteral("initdb")); }

    // Makes the cluster and starts the server; false with error() set when it cannot.
    bool start() {
        if (!dir_.isValid()) return failed(QStringLiteral("no temporary directory"));
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (!user) user = ::getpwnam("nobody");
            if (!user) return failed(QStringLiteral("no unprivileged user to run the server"));
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
            if (::chown(dir_.path().toLocal8Bit().constData(), uid_, gid_) != 0)
                return failed(QStringLiteral("cannot give the directory to the server's user"));
        }
        ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataPath(), QStringLiteral("-U"), kSuperuser,
                  QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                  QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
            return false;
        return startAgain();
    }

    // Starts the server on the cluster made before (after stop()).
    bool startAgain() {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataPath(), QStringLiteral("-l"),
                    dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                    QStringLiteral("-o"),
                    QStringLiteral("-c listen_addresses='' -c fsync=off -k %1 -p %2")
                        .arg(dir_.path())
                        .arg(kPort),
                    QStringLiteral("start")});
    }

    // Stops the server at once (fast shutdown: sessions are cut, as on a server restart).
    void stop() {
        if (!QFile::exists(dataPath() + QStringLiteral("/postmaster.pid"))) return;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), dataPath(), QStringLiteral("-m"), QStringLiteral("fast"),
             QStringLiteral("-w"), QStringLiteral("stop")});
    }

    QString socketDir() const { return dir_.path(); }
    QString error() const { return error_; }
    // The [central] url for a role and database of this server.
    QString url(const QString& role, const QString& database = QStringLiteral("postgres")) const {
        return QStringLiteral("postgresql://%1@/%2?host=%3").arg(role, database, socketDir());
    }

    // Runs SQL as the superuser on a connection of its own; false with error() set on failure.
    bool sql(const QString& statement, const QString& database = QStringLiteral("postgres")) {
        const QString name = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(socketDir());
            db.setPort(kPort);
            db.setDatabaseName(database);
            db.setUserName(kSuperuser);
            ok = db.open();
            if (ok) {
                QSqlQuery q(db);
                ok = q.exec(statement);
                if (!ok) error_ = q.lastError().text();
            } else {
                error_ = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    // The first column of the first row of a query as the superuser; -1 when it fails.
    qint64 number(const QString& query, const QString& database = QStringLiteral("postgres")) {
        const QString name = QUuid::createUuid().toString();
        qint64 value = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(socketDir());
            db.setPort(kPort);
            db.setDatabaseName(database);
            db.setUserName(kSuperuser);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(query) && q.next())
                    value = q.value(0).toLongLong();
                else
                    error_ = q.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

  private:
    QString dataPath() const { return dir_.filePath(QStringLiteral("data")); }

    bool failed(const QString& why) {
        error_ = why;
        return false;
    }

    bool run(const QString& tool, const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (uid_ != 0) {
            p.setProgram(QStringLiteral("setpriv"));
            p.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(uid_),
                                       QStringLiteral("--regid=%1").arg(gid_),
                                       QStringLiteral("--clear-groups"), kBin + tool} +
                           args);
        } else {
            p.setProgram(kBin + tool);
            p.setArguments(args);
        }
        p.setWorkingDirectory(dir_.path());
        p.start();
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return failed(tool + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()));
        return true;
    }

    QTemporaryDir dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    QString error_;
};

}  // namespace testing_support
