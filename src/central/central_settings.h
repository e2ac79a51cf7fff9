// console.ini [central]: where the room's shared store is and what this console is called there.
#pragma once

#include <QString>

namespace central {

struct CentralSettings {
    bool enabled = false;
    // What is wrong with [central] url; empty when it could be read (or is not set).
    QString error;
    QString host;  // a name, an address, or a directory holding the server's Unix socket
    int port = 5432;
    QString database;
    QString user;
    // libpq options passed through as they are ("sslmode=verify-full;connect_timeout=5").
    QString connectOptions;
    // This console's name in the room; its keyboard number labels its returns ("2号台").
    QString console;
    int keyboard = 1;
};

// Reads [central] of console.ini. The password never comes from here: the server's client library
// reads ~/.pgpass or PGPASSFILE itself. A url with a password, an unknown option or a value that
// would change other options is refused with a reason in error.
CentralSettings readCentralSettings(const QString& consoleIniPath, int keyboardNo,
                                    const QString& hostName);
// The same for one url ("postgresql://role@host:5432/db?sslmode=require").
CentralSettings parseCentralUrl(const QString& url);

// "2号台": how the other consoles show who returned a call.
QString consoleLabel(int keyboard);

}  // namespace central
