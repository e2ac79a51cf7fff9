// A PostgreSQL server of the test's own: initdb into a temporary directory, a Unix socket there and
// no network, run as an unprivileged user when the test runs as root (the server refuses root).
#pragma once

#include <grp.h>
#include <signal.h>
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

    // Before start(): the server also listens on 127.0.0.1:port, with extra lines for
    // postgresql.conf and pg_hba.conf put first (pg_hba is read top down).
    void listenOnTcp(int port, QStringList conf = {}, QStringList hba = {}) {
        tcpPort_ = port;
        extraConf_ = std::move(conf);
        extraHba_ = std::move(hba);
    }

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
        if (!configure()) return false;
        return startAgain();
    }

    // A standby of `primary` made by pg_basebackup (streaming, a replication slot), listening on
    // 127.0.0.1:port; the primary must listen on TCP. Started as well.
    bool startAsStandbyOf(const PgServer& primary, int port) {
        if (!dir_.isValid()) return failed(QStringLiteral("no temporary directory"));
        uid_ = primary.uid_;
        gid_ = primary.gid_;
        if (uid_ != 0 && ::chown(dir_.path().toLocal8Bit().constData(), uid_, gid_) != 0)
            return failed(QStringLiteral("cannot give the directory to the server's user"));
        ::chmod(dir_.path().toLocal8Bit().constData(), 0755);
        if (!run(QStringLiteral("pg_basebackup"),
                 {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                  QString::number(primary.tcpPort_), QStringLiteral("-U"), kSuperuser,
                  QStringLiteral("-D"), dataPath(), QStringLiteral("-R"),
                  QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("--no-sync")}))
            return false;
        tcpPort_ = port;
        return startAgain();
    }

    // Ends the server outright, as a crash or a power cut does: the postmaster and every
    // process it started are killed, nothing is written.
    void kill() {
        QFile pidFile(dataPath() + QStringLiteral("/postmaster.pid"));
        if (!pidFile.open(QIODevice::ReadOnly)) return;
        const pid_t postmaster = pidFile.readLine().trimmed().toInt();
        if (postmaster <= 0) return;
        ::kill(postmaster, SIGKILL);
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QList<QByteArray> fields = stat.readAll().split(' ');
            if (fields.size() > 3 && fields[3].toInt() == postmaster) ::kill(entry.toInt(), SIGKILL);
        }
        for (int i = 0; i < 100 && ::kill(postmaster, 0) == 0; ++i) ::usleep(20000);
        QFile::remove(dataPath() + QStringLiteral("/postmaster.pid"));
    }

    // Promotes a standby to a primary and waits until it takes writes.
    bool promote() {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataPath(), QStringLiteral("-w"),
                    QStringLiteral("promote")});
    }

    int tcpPort() const { return tcpPort_; }

    // Starts the server on the cluster made before (after stop()).
    bool startAgain() {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dataPath(), QStringLiteral("-l"),
                    dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
                    QStringLiteral("-o"),
                    QStringLiteral("-c listen_addresses='%3' -c fsync=off -k %1 -p %2")
                        .arg(dir_.path())
                        .arg(tcpPort_ ? tcpPort_ : kPort)
                        .arg(tcpPort_ ? QStringLiteral("127.0.0.1") : QString()),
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
    QString directory() const { return dir_.path(); }
    QString error() const { return error_; }
    // The [central] url for a role and database of this server.
    QString url(const QString& role, const QString& database = QStringLiteral("postgres")) const {
        return QStringLiteral("postgresql://%1@/%2?host=%3").arg(role, database, socketDir());
    }
    // The socket file, for a proxy in front of the server.
    QString socketPath() const {
        return QStringLiteral("%1/.s.PGSQL.%2").arg(socketDir()).arg(tcpPort_ ? tcpPort_ : kPort);
    }

    // Runs SQL as the superuser on a connection of its own; false with error() set on failure.
    bool sql(const QString& statement, const QString& database = QStringLiteral("postgres")) {
        const QString name = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(socketDir());
            db.setPort(tcpPort_ ? tcpPort_ : kPort);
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
            db.setPort(tcpPort_ ? tcpPort_ : kPort);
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

    // The extra configuration, written into the new cluster's files.
    bool configure() {
        if (extraConf_.isEmpty() && extraHba_.isEmpty()) return true;
        QFile conf(dataPath() + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append)) return failed(QStringLiteral("postgresql.conf"));
        conf.write((extraConf_.join(u'\n') + u'\n').toUtf8());
        conf.close();
        QFile hba(dataPath() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly)) return failed(QStringLiteral("pg_hba.conf"));
        const QByteArray rest = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failed(QStringLiteral("pg_hba.conf"));
        hba.write((extraHba_.join(u'\n') + u'\n').toUtf8() + rest);
        return true;
    }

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
    int tcpPort_ = 0;
    QStringList extraConf_;
    QStringList extraHba_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    QString error_;
};

}  // namespace testing_support
