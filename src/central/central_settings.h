// console.ini [central]: where the room's shared store is and what this console is called there.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace central {

struct CentralSettings {
    bool enabled = false;
    // What is wrong with [central]; empty when it could be read (or is not set).
    QString error;
    // One entry per server, tried in order (a primary and its standby): a name, an address, or a
    // directory holding the server's Unix socket. ports has one entry per host.
    QStringList hosts;
    QList<int> ports;
    QString database;
    QString user;
    // libpq options passed through as they are ("sslmode=verify-full;connect_timeout=5").
    QString connectOptions;
    // This console's name in the room, for display only (the key is the identity in the outbox);
    // its keyboard number labels its returns ("2号台").
    QString console;
    int keyboard = 1;
};

// Reads [central] of console.ini. The password never comes from here: the server's client library
// reads ~/.pgpass or PGPASSFILE itself. A url with a password, an unknown option or a value that
// would change other options is refused with a reason in error, as is an unknown key.
CentralSettings readCentralSettings(const QString& consoleIniPath, int keyboardNo,
                                    const QString& hostName);
// The same for one url: "postgresql://role@host:5432/db?sslmode=require", or with several
// servers "postgresql://role@h1:5432,h2:5432/db?target_session_attrs=read-write".
CentralSettings parseCentralUrl(const QString& url);

// The options a connection is opened with: the url's, and limits that let a connection cut
// without a word (a pulled cable, a lost route) fail within seconds, where the url sets none.
QString connectionOptions(const CentralSettings& settings, const QString& applicationName);

// "2号台": how the other consoles show who returned a call.
QString consoleLabel(int keyboard);

}  // namespace central
