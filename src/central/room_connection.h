// A connection to the room's server that cannot hang: every statement runs under a time limit kept
// by a watchdog thread, which cuts the connection's socket when the limit passes or when the
// console ends, so that a black-holed network never holds a thread that someone waits on.
#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "central_settings.h"

class QSqlDatabase;

namespace central {

// The connection `name` of this thread, set up for the settings (servers, ports, the url's
// options and the network limits); opened by the caller.
QSqlDatabase roomConnection(const QString& name, const CentralSettings& settings,
                            const QString& applicationName);

// The socket of an open PostgreSQL connection; -1 when it cannot be told.
int connectionSocket(const QSqlDatabase& db);

// The client library's messages on the calling thread in English, whatever the desktop's
// language, so that a refusal can be told apart (and the journal keeps the server's words).
void untranslatedServerMessages();

class StatementGuard {
  public:
    StatementGuard();
    ~StatementGuard();
    StatementGuard(const StatementGuard&) = delete;
    StatementGuard& operator=(const StatementGuard&) = delete;

    // From the thread running statements: the socket is cut unless disarm() comes within
    // `limit`. False when the guard has been told to cut everything (the console is ending).
    bool arm(int socket, std::chrono::milliseconds limit);
    void disarm();
    // Whether the last statement armed was cut for taking too long.
    bool timedOut() const;
    // From any thread: cuts the statement running now and every later one.
    void cutAll();
    bool cutting() const;

  private:
    void watch();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int socket_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    bool armed_ = false;
    bool timedOut_ = false;
    bool cutAll_ = false;
    bool ending_ = false;
    std::thread thread_;
};

// Arms the guard for one statement on db and disarms it at the end of the scope.
class GuardedStatement {
  public:
    GuardedStatement(StatementGuard& guard, const QSqlDatabase& db,
                     std::chrono::milliseconds limit);
    ~GuardedStatement();
    GuardedStatement(const GuardedStatement&) = delete;
    GuardedStatement& operator=(const GuardedStatement&) = delete;
    // False when the statement must not run (the console is ending).
    bool allowed() const { return allowed_; }

  private:
    StatementGuard& guard_;
    bool allowed_ = false;
};

// How long one statement may take before the connection counts as cut.
constexpr std::chrono::milliseconds kStatementLimit{5000};

}  // namespace central
