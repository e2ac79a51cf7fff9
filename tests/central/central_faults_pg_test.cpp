// The room's shared store tried as the network and the people around it will try it, each fault
// as it was found: a server reached through a proxy that is black-holed, a console killed while
// the server hangs, cloned PCs and copied data directories, a row the server refuses, a full
// disk, a data directory a group shares. On a real PostgreSQL server started here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "central/central_sync.h"
#include "missed_calls/missed_call_book.h"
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

// A named array, because a string literal cannot be a template argument.
constexpr char kRoomFaultsPrefix[] = "faults";

// Puts a proxy between the consoles and the room's database, so a test can cut the network while
// the server itself keeps running.
class RoomFaults : public testing_support::RoomDatabaseTest<kRoomFaultsPrefix> {
  protected:
    void SetUp() override {
        RoomDatabaseTest::SetUp();
        // A fatal failure or a skip in the base only returns from the base's SetUp(); without this
        // check the proxy would be started for a server that may not be there.
        if (HasFatalFailure() || IsSkipped()) return;
        if (!TcpProxy::available()) GTEST_SKIP() << "socat is missing";
        // The proxy listens on a free TCP port and passes everything on to the server's Unix
        // socket.
        ASSERT_TRUE(proxy_.start(TcpProxy::freePort(),
                                 QStringLiteral("UNIX-CONNECT:") + server().socketPath()));
    }

    // The console reaches the server through the proxy, as over a network.
    QString proxiedUrl() const {
        return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2")
            .arg(proxy_.port())
            .arg(database_);
    }
    central::CentralSettings settingsFor(const QString& console, int keyboard = 1) const {
        // The address comes from the URL; the name and keyboard are set afterwards, so tests can
        // run several consoles against one database.
        central::CentralSettings s = central::parseCentralUrl(proxiedUrl());
        s.console = console;
        s.keyboard = keyboard;
        return s;
    }
    // Short intervals keep the tests quick. Options not set here, such as catchUpMs, keep their
    // defaults.
    static central::SyncOptions fastOptions(const QString& dir) {
        central::SyncOptions o;
        o.dataDir = dir;
        o.pollMs = 50;
        o.retryMs = 100;
        o.maxRetryMs = 300;
        return o;
    }
    // The condition is evaluated again and again until it holds, so whatever it calls, such as
    // syncNow(), must bear being repeated.
    static bool waitUntil(const std::function<bool()>& done, int deadlineMs = 20000) {
        return testing_support::runSteps(done, deadlineMs, 20);
    }
    // Rows a data directory's outbox still has to send, read from the file.
    static qint64 unsentOnDisk(const QString& dir) {
        central::Outbox reader(QDir(dir).filePath(central::Outbox::kFileName),
                               QStringLiteral("reader-") + dir);
        // -1 when the outbox cannot be opened: no expected count equals it, so a waiting test
        // looks again.
        return reader.open() ? reader.size() : -1;
    }
    // For the probe, which is a process of its own and is handed only the directory. QSettings
    // writes its values at the latest when it is destroyed, so the file is complete once this
    // returns.
    void writeIni(const QString& dir, const QString& console) const {
        QSettings ini(QDir(dir).filePath(QStringLiteral("console.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("central/url"), proxiedUrl());
        ini.setValue(QStringLiteral("central/console"), console);
    }

    TcpProxy proxy_;
};

// The listeners hold a reference to sync, so nothing may be added to the book or marked as handled
// once sync is gone.
void connectBook(missed_calls::MissedCallBook& book, CentralSync& sync) {
    book.setAddedListener([&sync](const auto& call) { sync.addMissedCall(call); });
    book.setHandledListener([&sync](const auto& call) { sync.addMissedReturn(call); });
}

TEST_F(RoomFaults, ABlackHoledNetworkIsShownWithinSecondsLosesNothingAndNeverHoldsTheEnd) {
    QTemporaryDir dir;
    LocalHistory history(dir.path());
    missed_calls::MissedCallBook book(dir.path());
    book.load(QDateTime::currentDateTime());
    history.events(3);
    central::SyncOptions options = fastOptions(dir.path());
    options.catchUpMs = 3000;  // as shipped: a dead connection is noticed by the next look
    auto sync = std::make_unique<CentralSync>(settingsFor(QStringLiteral("pc1-1")), options);
    connectBook(book, *sync);
    sync->start(book.entries());
    ASSERT_TRUE(waitUntil([&] { return sync->status() == ServerStatus::Ok; }));
    // The first three events must have arrived before the cut, so that what is counted in the
    // outbox afterwards comes from the outage alone.
    ASSERT_TRUE(waitUntil([&] { return count("SELECT count(*) FROM room_event") == 3; }));

    proxy_.blackHole();
    QElapsedTimer sinceCut;
    sinceCut.start();
    // Two events here, then three missed calls and one return make the six rows the outbox must
    // hold.
    history.events(2);
    const QDateTime rang = QDateTime::currentDateTime();
    for (int port : {5, 6, 7}) book.add(port, QStringLiteral(" 12/18 09:00   80%1").arg(port), rang);
    ASSERT_TRUE(book.markHandled(0, rang.addSecs(20)));

    // Nothing waits in memory behind the hung server: the outbox on disk has it all at once.
    EXPECT_TRUE(waitUntil([&] { return unsentOnDisk(dir.path()) == 2 + 3 + 1; }, 3000))
        << unsentOnDisk(dir.path());
    // The wait allows 12 s though the limit is 10 s, so a cut noticed slightly late fails the
    // check below and not the wait.
    ASSERT_TRUE(waitUntil([&] { return sync->status() == ServerStatus::Unreachable; }, 12000));
    EXPECT_LT(sinceCut.elapsed(), 10000) << "the cut is shown within 10 s";
    EXPECT_EQ(central::statusText(sync->status()), QStringLiteral("中心数据库未连接"));

    // The end of the program does not wait for the network.
    QElapsedTimer ending;
    ending.start();
    // finish() may take 1.5 s; the check allows one second more for a slow machine.
    const bool stopped = sync->finish(1500);
    EXPECT_LT(ending.elapsed(), 2500) << "finish() came back after " << ending.elapsed() << " ms";
    if (stopped) sync.reset();
    else sync.release();  // still connecting: left, as the program leaves it

    proxy_.restore();
    // Book and sync are built anew from the same directory, as after a restart, so only what
    // reached the disk can still arrive.
    missed_calls::MissedCallBook reread(dir.path());
    reread.load(QDateTime::currentDateTime());
    CentralSync again(settingsFor(QStringLiteral("pc1-1")), fastOptions(dir.path()));
    again.start(reread.entries());
    ASSERT_TRUE(waitUntil([&] {
        return again.status() == ServerStatus::Ok && again.syncNow() == 0 &&
               count("SELECT count(*) FROM room_missed_call") == 3;
    }));
    EXPECT_EQ(count("SELECT count(*) FROM room_event"), 5);
    // Together with the five rows above, five different details show that no row came twice while
    // another was lost.
    EXPECT_EQ(count("SELECT count(DISTINCT detail) FROM room_event"), 5);
    EXPECT_EQ(count("SELECT count(*) FROM room_missed_return"), 1);
}

TEST_F(RoomFaults, AConsoleKilledWhileTheServerHangsLosesNoMissedCall) {
    QTemporaryDir dir;
    writeIni(dir.path(), QStringLiteral("pc1-1"));
    auto probe = [&] { return testing_support::startSyncProbe(CENTRAL_PROBE_PATH, dir.path()); };
    QByteArray out;
    // Output is collected across calls, because a line may arrive in pieces and an earlier read
    // may already have taken part of it.
    auto saw = [&](QProcess& p, const QByteArray& line) {
        out += p.readAllStandardOutput();
        return out.contains(line);
    };
    auto first = probe();
    // The probe must be connected with an empty outbox before the cut; otherwise the test would
    // only show a console that never reached the server.
    ASSERT_TRUE(waitUntil([&] { return saw(*first, "outbox 0 ok"); })) << out.toStdString();
    proxy_.blackHole();
    first->write("missed 5\nmissed 6\nmissed 7\n");
    // The kill waits for the probe's answer that it has taken all three calls. SIGKILL leaves no
    // chance to tidy up, so the calls must be on disk by then.
    ASSERT_TRUE(waitUntil([&] { return saw(*first, "added 3"); })) << out.toStdString();
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    first->waitForFinished();

    proxy_.restore();
    // Without this, the first probe's "outbox 0 ok" would still match and the second would seem
    // ready at once.
    out.clear();
    auto second = probe();
    EXPECT_TRUE(waitUntil([&] {
        return saw(*second, "outbox 0 ok") &&
               count("SELECT count(*) FROM room_missed_call") == 3;
    })) << out.toStdString();
    ::kill(static_cast<pid_t>(second->processId()), SIGKILL);
    second->waitForFinished();
    // The probe was given ports 5, 6 and 7, so three different ports mean that none is missing
    // behind a duplicate.
    EXPECT_EQ(count("SELECT count(DISTINCT port) FROM room_missed_call"), 3);
}

TEST_F(RoomFaults, TwoConsolesWithOneNameKeepEveryRow) {
    // Two PCs left at the same name (a cloned image, or the default on two PCs of one name).
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    LocalHistory a(dirA.path());
    LocalHistory b(dirB.path());
    // The prefixes make the details of the two consoles differ, so the 26 rows can be told apart
    // on the server.
    a.events(13, QStringLiteral("A "));
    b.events(13, QStringLiteral("B "));
    CentralSync syncA(settingsFor(QStringLiteral("diaodu-1")), fastOptions(dirA.path()));
    CentralSync syncB(settingsFor(QStringLiteral("diaodu-1")), fastOptions(dirB.path()));
    syncA.start({});
    syncB.start({});
    ASSERT_TRUE(waitUntil([&] {
        return syncA.syncNow() == 0 && syncB.syncNow() == 0 &&
               count("SELECT count(*) FROM room_event") == 26;
    })) << count("SELECT count(*) FROM room_event");
    EXPECT_EQ(count("SELECT count(DISTINCT detail) FROM room_event"), 26);
    // The rows are told apart by console_id, one for each directory, while the shown name stays
    // the same for both.
    EXPECT_EQ(count("SELECT count(DISTINCT console_id) FROM room_event"), 2);
    EXPECT_NE(syncA.identity(), syncB.identity());
    EXPECT_EQ(count("SELECT count(DISTINCT console) FROM room_event"), 1) << "the name is shown";
}

// A data directory copied to a second PC that presents the same machine and place (a cloned
// disk image): the copy and the original are told apart, and every row of both is kept.
TEST_F(RoomFaults, ACopiedDataDirectoryIsToldApartWhetherBothRunOrTakeTurns) {
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    // Machine and place are fixed and optionsB copies them, so the copy presents itself just like
    // the original and only its directory differs.
    central::SyncOptions optionsA = fastOptions(dirA.path());
    optionsA.machineId = QStringLiteral("cloned-image");
    optionsA.placeId = QStringLiteral("/srv/dispatch");
    central::SyncOptions optionsB = optionsA;
    optionsB.dataDir = dirB.path();
    {
        // History and sync end with this block, before the files are copied, so the copy is not
        // taken from a directory in use.
        LocalHistory a(dirA.path());
        a.events(2, QStringLiteral("before "));
        CentralSync syncA(settingsFor(QStringLiteral("pc1-1")), optionsA);
        syncA.start({});
        ASSERT_TRUE(waitUntil([&] { return syncA.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 2; }));
    }
    for (const QString& name : QDir(dirA.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dirA.filePath(name), dirB.filePath(name))) << name.toStdString();

    // Taking turns: the original sends, then the copy sends rows under the same sequence numbers.
    {
        LocalHistory a(dirA.path());
        a.events(5, QStringLiteral("A turn "));
        CentralSync syncA(settingsFor(QStringLiteral("pc1-1")), optionsA);
        syncA.start({});
        // The two rows from before and five new ones make seven.
        ASSERT_TRUE(waitUntil([&] { return syncA.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 7; }));
    }
    {
        LocalHistory b(dirB.path());
        b.events(5, QStringLiteral("B turn "));
        CentralSync syncB(settingsFor(QStringLiteral("pc1-1")), optionsB);
        // The spy is set up before start(), so a notice given right at the beginning is not
        // missed.
        QSignalSpy notices(&syncB, &CentralSync::notice);
        syncB.start({});
        // Seven rows and the copy's five make twelve. If the server took the copy's rows for the
        // original's because of their numbers, the count would stay lower.
        EXPECT_TRUE(waitUntil([&] { return syncB.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 12; }))
            << count("SELECT count(*) FROM room_event");
        EXPECT_TRUE(waitUntil([&] { return notices.count() == 1; }, 2000)) << "told once";
    }

    // Both live at once: a fresh copy of the original. The second to connect finds its identity
    // held and takes a new one before it sends anything.
    QTemporaryDir dirC;
    // This copy is made after the original's second turn, so it carries the original's present
    // state and not that of the first copy.
    for (const QString& name : QDir(dirA.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(dirA.filePath(name), dirC.filePath(name))) << name.toStdString();
    central::SyncOptions optionsC = optionsA;
    optionsC.dataDir = dirC.path();
    LocalHistory a(dirA.path());
    LocalHistory c(dirC.path());
    CentralSync syncA(settingsFor(QStringLiteral("pc1-1")), optionsA);
    syncA.start({});
    // The order matters: the original has to be connected before the copy starts, since the one
    // that comes second must give way.
    ASSERT_TRUE(waitUntil([&] { return syncA.status() == ServerStatus::Ok; }));
    const QString original = syncA.identity();
    CentralSync syncC(settingsFor(QStringLiteral("pc1-1")), optionsC);
    QSignalSpy notices(&syncC, &CentralSync::notice);
    syncC.start({});
    ASSERT_TRUE(waitUntil([&] { return syncC.status() == ServerStatus::Ok; }));
    EXPECT_NE(syncC.identity(), original);
    EXPECT_EQ(syncA.identity(), original) << "the one connected first keeps its identity";
    EXPECT_TRUE(waitUntil([&] { return notices.count() == 1; }, 2000));
    a.events(13, QStringLiteral("A live "));
    c.events(13, QStringLiteral("C live "));
    EXPECT_TRUE(waitUntil([&] {
        // Twelve rows so far and 13 from each of the two consoles make 38.
        return syncA.syncNow() == 0 && syncC.syncNow() == 0 &&
               count("SELECT count(*) FROM room_event") == 38;
    })) << count("SELECT count(*) FROM room_event");
    EXPECT_EQ(count("SELECT count(DISTINCT detail) FROM room_event"), 38);
}

TEST_F(RoomFaults, ADataDirectoryMovedElsewhereTakesANewIdentityAndSaysSo) {
    QTemporaryDir dir;
    central::SyncOptions options = fastOptions(dir.path());
    options.machineId = QStringLiteral("pc-a");
    QString first;
    {
        CentralSync sync(settingsFor(QStringLiteral("pc1-1")), options);
        sync.start({});
        // The identity is empty until the sync has settled on one, so it has to be waited for
        // before it is compared.
        ASSERT_TRUE(waitUntil([&] { return !sync.identity().isEmpty(); }));
        first = sync.identity();
    }
    {
        CentralSync sync(settingsFor(QStringLiteral("pc1-1")), options);
        sync.start({});
        ASSERT_TRUE(waitUntil([&] { return !sync.identity().isEmpty(); }));
        EXPECT_EQ(sync.identity(), first) << "the same PC keeps its identity";
    }
    // Only the machine changes; the directory and its files stay the same, as when a disk is put
    // into another PC.
    options.machineId = QStringLiteral("pc-b");
    CentralSync moved(settingsFor(QStringLiteral("pc1-1")), options);
    QSignalSpy notices(&moved, &CentralSync::notice);
    moved.start({});
    ASSERT_TRUE(waitUntil([&] { return !moved.identity().isEmpty(); }));
    EXPECT_NE(moved.identity(), first);
    EXPECT_TRUE(waitUntil([&] { return notices.count() == 1; }, 2000));
}

// Names and texts as a switch's files and an attacker might give them; each reaches the server
// clean. And a row the server refuses as data is set aside with its reason while the rest flows.
TEST_F(RoomFaults, HostileTextArrivesCleanAndARefusedRowIsSetAsideWhileTheRestFlows) {
    QTemporaryDir dir;
    LocalHistory history(dir.path());
    struct Hostile {
        QString name;
        QString stored;
    };
    const QVector<Hostile> names = {
        {QStringLiteral("ab") + QString(8, QChar(0)), QStringLiteral("ab")},  // a padded record
        {QStringLiteral("调度") + QChar(0) + QStringLiteral("台"), QStringLiteral("调度台")},
        {QStringLiteral("\\u0000"), QStringLiteral("\\u0000")},
        {QStringLiteral("\x1b[31m红"), QStringLiteral("\x1b[31m红")},
        {QStringLiteral("'); DROP TABLE room_event; --"), QStringLiteral("'); DROP TABLE room_event; --")},
        {QString(20000, u'长'), QString(20000, u'长')},
    };
    for (const Hostile& h : names)
        history.event({QDateTime::currentDateTime(), journal::EventKind::CallShown, 12,
                       QStringLiteral("8012"), h.name, QStringLiteral("hostile")});
    // A row the server cannot take (a time that is none), as from an older console's bug.
    {
        // The row is put straight into the outbox file, since an event made the normal way has a
        // valid time. The block closes this outbox before the sync starts.
        central::Outbox outbox(QDir(dir.path()).filePath(central::Outbox::kFileName),
                               QStringLiteral("planted"));
        ASSERT_TRUE(outbox.open());
        ASSERT_TRUE(outbox.append({{central::OutboxKind::Event,
                                    R"({"at":"not a time","kind":1,"port":-1,"number":"","name":"","detail":"bad"})",
                                    false}}));
    }
    history.events(4);

    CentralSync sync(settingsFor(QStringLiteral("pc1-1")), fastOptions(dir.path()));
    QSignalSpy notices(&sync, &CentralSync::notice);
    sync.start({});
    ASSERT_TRUE(waitUntil([&] {
        // Six names and four ordinary events make ten; the planted row must not be among them, yet
        // must not stay in the queue either.
        return sync.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 10;
    })) << count("SELECT count(*) FROM room_event");
    EXPECT_EQ(sync.status(), ServerStatus::Ok) << "one bad row does not stop the room";
    for (const Hostile& h : names) {
        // Quotes are doubled for use inside an SQL literal. replace() changes the string in place,
        // so it works on a copy.
        const QString literal = QString(h.stored).replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM room_event WHERE name = '%1'").arg(literal)), 1)
            << h.stored.left(20).toStdString();
    }
    // Waits for the first notice, then checks that it is the only one.
    ASSERT_TRUE(waitUntil([&] { return notices.count() >= 1; }, 3000));
    EXPECT_EQ(notices.count(), 1) << "said once";
    EXPECT_TRUE(notices[0][0].toString().contains(QStringLiteral("拒收")));
    EXPECT_FALSE(notices[0][1].toString().isEmpty()) << "with the server's reason";
    central::Outbox reader(QDir(dir.path()).filePath(central::Outbox::kFileName),
                           QStringLiteral("reader"));
    // A second reader opens the outbox while the sync is still running.
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.setAsideCount(), 1) << "kept, not thrown away";

    // Later rows still flow.
    history.events(2);
    EXPECT_TRUE(waitUntil([&] { return sync.syncNow() == 0 && count("SELECT count(*) FROM room_event") == 12; }));
}

TEST_F(RoomFaults, AFullDiskHoldsTheRowsAndTheyGoOnceThereIsSpaceAgain) {
    if (::geteuid() != 0) GTEST_SKIP() << "a small file system of its own needs root";
    QTemporaryDir mountPoint;
    // 4 MB is enough for the console's files and is quickly filled.
    if (::mount("tmpfs", mountPoint.path().toLocal8Bit().constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    // Declared after mountPoint and before the book and the sync, so on every way out those two go
    // first, then the file system is unmounted, and only then is the directory removed. MNT_DETACH
    // lets the unmount succeed even if something still has a file open.
    struct Unmount {
        QString path;
        ~Unmount() { ::umount2(path.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    const QString dir = mountPoint.path();
    missed_calls::MissedCallBook book(dir);
    book.load(QDateTime::currentDateTime());
    CentralSync sync(settingsFor(QStringLiteral("pc1-1")), fastOptions(dir));
    connectBook(book, sync);
    QSignalSpy outboxStates(&sync, &CentralSync::outboxStateChanged);
    sync.start(book.entries());
    ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok; }));

    // The disk fills up: what the room must get waits, and the console says so.
    {
        QFile filler(QDir(dir).filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'x');
        // QFile buffers, so write() may succeed on a full disk; flush() brings out the error. The
        // loop ends at the first write that does not fit, and the file stays to hold the space.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const QDateTime rang = QDateTime::currentDateTime();
    // The list keeps them in memory though its own file is full too.
    for (int port : {5, 6, 7})
        book.add(port, QStringLiteral(" 12/18 09:00   80%1").arg(port), rang.addSecs(port));
    // The state has to be reached before the space is given back, or the test would not show that
    // the console had noticed.
    ASSERT_TRUE(waitUntil([&] { return sync.outboxState() == central::OutboxState::CannotWrite; }, 5000));

    // Space comes back; no restart.
    QFile::remove(QDir(dir).filePath(QStringLiteral("filler")));
    EXPECT_TRUE(waitUntil([&] { return sync.outboxState() == central::OutboxState::Ok; }, 10000));
    // All three ports must arrive although the calls were made while nothing could be written, so
    // they have to come from memory.
    EXPECT_TRUE(waitUntil([&] {
        return sync.syncNow() == 0 && count("SELECT count(DISTINCT port) FROM room_missed_call") == 3;
    })) << count("SELECT count(*) FROM room_missed_call");
    EXPECT_EQ(sync.status(), ServerStatus::Ok);
}

TEST_F(RoomFaults, InADirectoryAGroupSharesTheOutboxIsTheGroupsToo) {
    QTemporaryDir dir;
    ::chmod(dir.path().toLocal8Bit().constData(), 02775);
    // Takes only the write right of others away, so new files can keep the group's; a usual mask
    // of 022 would remove it. The mask belongs to the whole process, so the old one is kept to be
    // put back.
    const mode_t before = ::umask(S_IWOTH);
    {
        CentralSync sync(settingsFor(QStringLiteral("pc1-1")), fastOptions(dir.path()));
        sync.start({});
        ASSERT_TRUE(waitUntil([&] { return sync.status() == ServerStatus::Ok && sync.syncNow() == 0; }));
        // SQLite in WAL mode keeps two more files beside the database, and another user of the
        // group needs to write to all three. They are checked while the sync is open, because
        // SQLite normally removes the extra two when the last connection closes.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            struct stat st {};
            const QString path = dir.filePath(central::Outbox::kFileName + suffix);
            ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &st), 0) << path.toStdString();
            EXPECT_TRUE(st.st_mode & S_IWGRP) << path.toStdString() << " is "
                                              << std::oct << (st.st_mode & 0777);
        }
    }
    ::umask(before);
}

}  // namespace
