// A console's sync alone, for tests that kill it: syncs the data directory given as the argument
// with the room of its console.ini and prints "outbox N ok|unreachable|..." after every attempt.
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "central/central_sync.h"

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
    central::CentralSync sync(settings, options);
    sync.start({});
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        const qint64 left = sync.syncNow();
        const char* state = sync.status() == central::ServerStatus::Ok            ? "ok"
                            : sync.status() == central::ServerStatus::Unreachable ? "unreachable"
                                                                                  : "other";
        std::printf("outbox %lld %s\n", static_cast<long long>(left), state);
        std::fflush(stdout);
    });
    report.start(100);
    return app.exec();
}
