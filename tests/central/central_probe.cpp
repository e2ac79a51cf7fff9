// A console's sync alone, for tests that kill it: syncs the data directory given as the argument
// with the room of its console.ini and prints "outbox N ok|unreachable|other" every 100 ms (N: the
// rows its outbox still has to send, read from the file, so that a hung server never holds the
// report). A line "missed PORT" on standard input lists a missed call, as the console does, and is
// answered with "added K" (K so far).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

#include "central/central_sync.h"
#include "missed_calls/missed_call_book.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    central::CentralSettings settings = central::readCentralSettings(
        QDir(dataDir).filePath(QStringLiteral("console.ini")), 1, QStringLiteral("probe"));
    central::SyncOptions options;
    options.dataDir = dataDir;
    options.pollMs = 50;
    options.retryMs = 100;
    options.maxRetryMs = 200;
    options.catchUpMs = 500;
    missed_calls::MissedCallBook book(dataDir);
    book.load(QDateTime::currentDateTime());
    central::CentralSync sync(settings, options);
    book.setAddedListener([&](const missed_calls::MissedCall& call) { sync.addMissedCall(call); });
    sync.start(book.entries());

    central::Outbox outbox(QDir(dataDir).filePath(central::Outbox::kFileName),
                           QStringLiteral("probe-reader"));
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        const qint64 left = outbox.size();
        const char* state = sync.status() == central::ServerStatus::Ok            ? "ok"
                            : sync.status() == central::ServerStatus::Unreachable ? "unreachable"
                                                                                  : "other";
        std::printf("outbox %lld %s\n", static_cast<long long>(left), state);
        std::fflush(stdout);
    });
    // The intake makes the file; the reader opens it once it is there.
    QTimer opener;
    QObject::connect(&opener, &QTimer::timeout, [&] {
        if (!QFile::exists(outbox.path()) || !outbox.open()) return;
        opener.stop();
        report.start(100);
    });
    opener.start(20);

    int added = 0;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (!line.startsWith("missed ")) continue;
            const int port = line.mid(7).toInt();
            book.add(port, QStringLiteral(" 12/18 09:00   %1").arg(8000 + port),
                     QDateTime::currentDateTime());
            std::printf("added %d\n", ++added);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
