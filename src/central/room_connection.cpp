#include "room_connection.h"

#include <dlfcn.h>
#include <locale.h>
#include <sys/socket.h>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace central {

namespace {

const QString kDriver = QStringLiteral("QPSQL");

// PQsocket from the client library the driver already loaded: the console itself does not link
// it, so that a console outside a room never loads it.
using SocketOf = int (*)(const void*);
SocketOf socketFunction() {
    static const SocketOf function = [] {
        void* library = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<SocketOf>(::dlsym(library, "PQsocket")) : nullptr;
    }();
    return function;
}

}  // namespace

QSqlDatabase roomConnection(const QString& name, const CentralSettings& settings,
                            const QString& applicationName) {
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(kDriver, name);
    db.setHostName(settings.hosts.join(u','));
    // Several servers take their ports from the options, one for each.
    db.setPort(settings.hosts.size() > 1 || settings.ports.isEmpty() ? -1
                                                                      : settings.ports.first());
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setConnectOptions(connectionOptions(settings, applicationName));
    return db;
}

int connectionSocket(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return -1;
    const QVariant handle = db.driver()->handle();
    // The driver names the client library's type by its struct: "pg_conn*" (PGconn*).
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "pg_conn*") != 0 &&
                              qstrcmp(handle.typeName(), "PGconn*") != 0))
        return -1;
    const void* connection = *static_cast<const void* const*>(handle.constData());
    const SocketOf socketOf = socketFunction();
    return connection && socketOf ? socketOf(connection) : -1;
}

void untranslatedServerMessages() {
    static thread_local locale_t plain = [] {
        const locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
        const locale_t made = ::newlocale(LC_MESSAGES_MASK, "C", base);
        if (!made) ::freelocale(base);
        return made;
    }();
    if (plain) ::uselocale(plain);
}

StatementGuard::StatementGuard() : thread_([this] { watch(); }) {}

StatementGuard::~StatementGuard() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool StatementGuard::arm(int socket, std::chrono::milliseconds limit) {
    std::lock_guard lock(mutex_);
    timedOut_ = false;
    if (cutAll_) return false;
    socket_ = socket;
    deadline_ = std::chrono::steady_clock::now() + limit;
    armed_ = true;
    changed_.notify_all();
    return true;
}

void StatementGuard::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    socket_ = -1;
}

bool StatementGuard::timedOut() const {
    std::lock_guard lock(mutex_);
    return timedOut_;
}

void StatementGuard::cutAll() {
    std::lock_guard lock(mutex_);
    cutAll_ = true;
    if (armed_ && socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    changed_.notify_all();
}

bool StatementGuard::cutting() const {
    std::lock_guard lock(mutex_);
    return cutAll_;
}

void StatementGuard::watch() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = deadline_;
        if (changed_.wait_until(lock, deadline) != std::cv_status::timeout) continue;
        // Still the same statement, past its time: the socket is shut, not closed, so that the
        // descriptor stays the client library's and its call returns with an error at once.
        if (armed_ && deadline_ == deadline && std::chrono::steady_clock::now() >= deadline) {
            if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
            timedOut_ = true;
            armed_ = false;
        }
    }
}

GuardedStatement::GuardedStatement(StatementGuard& guard, const QSqlDatabase& db,
                                   std::chrono::milliseconds limit)
    : guard_(guard) {
    allowed_ = guard_.arm(connectionSocket(db), limit);
}

GuardedStatement::~GuardedStatement() {
    if (allowed_) guard_.disarm();
}

}  // namespace central
