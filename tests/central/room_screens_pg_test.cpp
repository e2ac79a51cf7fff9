// The room's views on the screens, against a real PostgreSQL server started by the test: 事件记录
// and 话务统计 in the scope "全部调度台" fed by two consoles' real syncs, their exports read back
// by Python's csv module, each call counted once; and a server that does not answer, which ends in
// a clear message with the screen still usable.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "central/central_sync.h"
#include "central/room_queries.h"
#include "journal/journal.h"
#include "journal/journal_screen.h"
#include "journal/room_journal_export.h"
#include "stats/stats_screen.h"
#include "store/call_record_file.h"
#include "support/console_fixture.h"
#include "support/pg_server.h"
#include "support/run_until.h"
#include "room_fixture.h"

// Failures show the text rather than its bytes.
inline void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using central::CentralSync;
using central::ServerStatus;
using journal::EventKind;
using testing_support::PgServer;

// The day the consoles' events and calls happened; the journal screen's clock stands on it.
const QDate kDay(2024, 1, 1);

QDateTime at(const char* time) { return QDateTime(kDay, QTime::fromString(time, "hh:mm:ss")); }

// Rows of a CSV file as Python's csv module reads them, cells joined by '|'.
QStringList pythonCsvRows(const QString& path, const char* encoding = "utf-8-sig") {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import csv,sys\n"
                      "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
                      "    for row in csv.reader(f):\n"
                      "        sys.stdout.buffer.write(('|'.join(row) + '\\n').encode('utf-8'))\n"),
                  path, QString::fromLatin1(encoding)});
    EXPECT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A port on this host that takes connections and never says a word: a server that hangs, as
// behind a dead route. The kernel completes the handshakes; nobody ever accepts.
class SilentPort {
  public:
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    // The room's settings for a console that finds its server here (the client library gives
    // up connecting after two seconds).
    central::CentralSettings settings() const {
        central::CentralSettings s = central::parseCentralUrl(
            QStringLiteral("postgresql://postgres@127.0.0.1:%1/room?connect_timeout=2").arg(port_));
        s.console = QStringLiteral("pc1-1");
        return s;
    }
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

constexpr char kRoomScreensPrefix[] = "screens";

class RoomScreens : public testing_support::RoomDatabaseTest<kRoomScreensPrefix> {
  protected:
    central::CentralSettings settingsFor(const QString& console, int keyboard) const {
        central::CentralSettings s =
            central::parseCentralUrl(server().url(PgServer::kSuperuser, database_));
        s.console = console;
        s.keyboard = keyboard;
        return s;
    }

    // A console of the room: its own data directory, journal.db and huadan.dat, and its sync.
    struct RoomConsole {
        QTemporaryDir dir;
        std::unique_ptr<journal::Journal> journal;
        std::unique_ptr<store::CallRecordFile> records;
        std::unique_ptr<CentralSync> sync;
    };
    std::unique_ptr<RoomConsole> console(const QString& name, int keyboard) {
        auto c = std::make_unique<RoomConsole>();
        journal::JournalOptions options;
        options.dataDir = c->dir.path();
        options.batchDelayMs = 10;
        options.now = [] { return at("12:00:00"); };  // nothing is old enough to be pruned
        c->journal = std::make_unique<journal::Journal>(options);
        c->journal->start();
        c->records = std::make_unique<store::CallRecordFile>(c->dir.path());
        c->records->open();
        central::SyncOptions sync;
        sync.dataDir = c->dir.path();
        sync.pollMs = 50;
        sync.retryMs = 100;
        sync.maxRetryMs = 300;
        c->sync = std::make_unique<CentralSync>(settingsFor(name, keyboard), sync);
        return c;
    }
    static void event(RoomConsole& c, const char* time, EventKind kind, int port,
                      const QString& detail) {
        journal::JournalEvent e{at(time), kind, port, {}, {}, detail};
        if (port != journal::kNoPort) {
            e.number = QStringLiteral("80%1").arg(port);
            e.name = QStringLiteral("调度");
        }
        c.journal->record(e);
    }
    static void call(RoomConsole& c, const char* calling, const char* start, const char* end) {
        const QString day = kDay.toString(QStringLiteral("yyyy-MM-dd "));
        c.records->append({QString::fromUtf8(calling), QStringLiteral("8001"),
                           day + QString::fromLatin1(start), day + QString::fromLatin1(end)});
    }
    // Starts the consoles' syncs and waits until the server has everything they hold.
    bool sendAll(const std::vector<RoomConsole*>& consoles) {
        for (RoomConsole* c : consoles) {
            c->journal->flush();
            c->sync->start({});
        }
        return testing_support::runSteps(
            [&] {
                for (RoomConsole* c : consoles)
                    if (c->sync->status() != ServerStatus::Ok || c->sync->syncNow() != 0)
                        return false;
                return true;
            },
            20000, 20);
    }

};

// The journal screen of console 1, with the room's store behind its scope.
class JournalScreenOfTheRoom {
  public:
    JournalScreenOfTheRoom(central::CentralSettings room, journal::SavePathChooser chooser)
        : room_(std::move(room)) {
        journal::JournalOptions options;
        options.dataDir = console_.dir.path();
        options.now = [this] { return console_.clock.now(); };
        journal_ = std::make_unique<journal::Journal>(options);
        journal_->start();
        context_.reset(new shell::ConsoleContext{
            shell::ConsoleServices{console_.state, console_.link, console_.portOpener,
                                   console_.names, console_.settings, console_.callRecords,
                                   console_.install, console_.sound, console_.clock,
                                   console_.display, *journal_},
            console_.screens, console_.dir.path()});
        screen_ = std::make_unique<journal::JournalScreen>(*context_, *journal_, std::move(chooser),
                                                           nullptr, &room_);
        screen_->show();
    }
    journal::JournalScreen* screen() { return screen_.get(); }
    // Switches the scope to every console (or, when it is, asks again with Enter in the console
    // filter) and waits for the table.
    bool showTheRoom(const QString& consoleFilter = {}) {
        auto* console = screen_->findChild<QLineEdit*>(QStringLiteral("TextConsole"));
        auto* scope = screen_->findChild<QComboBox*>(QStringLiteral("ComboScope"));
        console->setText(consoleFilter);
        QSignalSpy refreshed(screen_.get(), &journal::JournalScreen::refreshed);
        if (scope->currentIndex() == 1)
            QTest::keyClick(console, Qt::Key_Return);
        else
            scope->setCurrentIndex(1);
        return refreshed.wait(15000);
    }
    QString status() const {
        return screen_->findChild<QLabel*>(QStringLiteral("LabelStatus"))->text();
    }
    QStringList column(int c) const {
        auto* table = screen_->findChild<QTableWidget*>(QStringLiteral("GridEvents"));
        QStringList cells;
        for (int r = 0; r < table->rowCount(); ++r) cells << table->item(r, c)->text();
        return cells;
    }
    // 导出 clicked; the result once the export ended.
    std::optional<journal::ExportResult> exportAndWait(
        const std::function<void()>& meanwhile = {}) {
        QSignalSpy exported(screen_.get(), &journal::JournalScreen::exported);
        QTest::mouseClick(screen_->findChild<QPushButton*>(QStringLiteral("CommandExport")),
                          Qt::LeftButton);
        if (meanwhile) meanwhile();
        if (exported.isEmpty() && !exported.wait(20000)) return std::nullopt;
        return exported[0][0].value<journal::ExportResult>();
    }
    QVector<journal::JournalEvent> ownEvents() {
        journal::JournalFilter all;
        all.from = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        all.to = QDateTime(QDate(2100, 1, 1), QTime(0, 0));
        return journal_->queryNow(all);
    }

  private:
    testing_support::ConsoleFixture console_;  // its clock stands on kDay, 09:05
    std::unique_ptr<journal::Journal> journal_;
    std::unique_ptr<shell::ConsoleContext> context_;
    central::RoomQueries room_;
    std::unique_ptr<journal::JournalScreen> screen_;
};

TEST_F(RoomScreens, TheJournalExportsTheRoomsRowsWithTheConsoleFirst) {
    auto one = console(QStringLiteral("调度一席"), 1);
    // A name a person typed: a comma and quotes must survive the file.
    auto two = console(QStringLiteral("东区, \"二席\""), 2);
    event(*one, "08:00:00", EventKind::CallShown, 12, QStringLiteral("来电 8012"));
    event(*one, "08:30:00", EventKind::SettingSent, journal::kNoPort, QStringLiteral("=1+2"));
    event(*two, "08:10:00", EventKind::CallMissed, 13, QStringLiteral("未接 8013"));
    event(*two, "08:20:00", EventKind::LinkLost, journal::kNoPort, QStringLiteral("通信中断"));
    event(*two, "23:59:59", EventKind::LinkRestored, journal::kNoPort, QStringLiteral("晚上"));
    ASSERT_TRUE(sendAll({one.get(), two.get()}));

    QTemporaryDir out;
    int chosen = 0;
    JournalScreenOfTheRoom ui(settingsFor(QStringLiteral("调度一席"), 1),
                              [&](QWidget*, const QString& suggested) {
                                  ++chosen;
                                  return out.filePath(suggested);
                              });
    ASSERT_TRUE(ui.showTheRoom());
    ASSERT_EQ(ui.column(0).size(), 5) << ui.status().toStdString();

    EXPECT_EQ(ui.exportAndWait(), journal::ExportResult::Ok) << ui.status().toStdString();
    EXPECT_EQ(chosen, 1);
    const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.csv")});
    ASSERT_EQ(files.size(), 1);
    const QString path = out.filePath(files[0]);
    EXPECT_TRUE(ui.status().startsWith(QStringLiteral("已导出全部调度台 5 条")))
        << ui.status().toStdString();
    const QStringList rows = pythonCsvRows(path);
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("调度台|时间|类型|号码|端口|名称|内容"),
                        QStringLiteral("东区, \"二席\"|2024-01-01 23:59:59|通信恢复||||晚上"),
                        QStringLiteral("调度一席|2024-01-01 08:30:00|设置下发||||'=1+2"),
                        QStringLiteral("东区, \"二席\"|2024-01-01 08:20:00|通信中断||||通信中断"),
                        QStringLiteral("东区, \"二席\"|2024-01-01 08:10:00|未接来电|8013|14|调度|"
                                       "未接 8013"),
                        QStringLiteral("调度一席|2024-01-01 08:00:00|来电显示|8012|13|调度|"
                                       "来电 8012"),
                    }));
    // The export is journaled on this console, as every export is.
    bool journaled = false;
    for (const auto& e : ui.ownEvents())
        journaled = journaled ||
                    (e.kind == EventKind::Exported &&
                     e.detail.contains(QStringLiteral("全部调度台")) && e.detail.contains(path));
    EXPECT_TRUE(journaled);

    // With a console chosen, the file holds the rows shown: that console's only, here in GBK.
    ASSERT_TRUE(ui.showTheRoom(QStringLiteral("2号台")));
    ASSERT_EQ(ui.column(0).size(), 3);
    ui.screen()->findChild<QComboBox*>(QStringLiteral("ComboEncoding"))->setCurrentIndex(1);
    QDir(out.path()).remove(files[0]);
    EXPECT_EQ(ui.exportAndWait(), journal::ExportResult::Ok);
    const QString second =
        out.filePath(QDir(out.path()).entryList({QStringLiteral("*.csv")}).value(0));
    const QStringList gbkRows = pythonCsvRows(second, "gbk");
    ASSERT_EQ(gbkRows.size(), 4);
    for (int i = 1; i < gbkRows.size(); ++i)
        EXPECT_TRUE(gbkRows[i].startsWith(QStringLiteral("东区, \"二席\"|"))) << i;
}

TEST_F(RoomScreens, TheJournalsRoomExportIsNotCutAtTheRowsTheTableShows) {
    auto one = console(QStringLiteral("pc1-1"), 1);
    constexpr int kRows = journal::JournalScreen::kShownRows + 25;
    for (int i = 0; i < kRows; ++i)
        one->journal->record({at("08:00:00").addMSecs(i),
                              EventKind::LinkLost,
                              journal::kNoPort,
                              {},
                              {},
                              QStringLiteral("第%1条").arg(i)});
    ASSERT_TRUE(sendAll({one.get()}));
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM room_event")), kRows);

    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("全部.csv"));
    JournalScreenOfTheRoom ui(settingsFor(QStringLiteral("pc1-1"), 1),
                              [&](QWidget*, const QString&) { return path; });
    ASSERT_TRUE(ui.showTheRoom());
    EXPECT_EQ(ui.column(0).size(), journal::JournalScreen::kShownRows);
    EXPECT_EQ(ui.exportAndWait(), journal::ExportResult::Ok);
    const QStringList rows = pythonCsvRows(path);
    ASSERT_EQ(rows.size(), kRows + 1);
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral("|第0条")));
}

// The server does not answer: the export ends with a clear message and no file, by the client's
// own time limit or by the person's 取消, and the screen answers 查询 afterwards.
struct SilentCase {
    const char* name;
    bool cancel;
    journal::ExportResult result;
    const char* status;
};

class SilentServerExport : public RoomScreens, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentServerExport, EndsWithAClearMessageAndNoFile) {
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("全部.csv"));
    JournalScreenOfTheRoom ui(silent.settings(), [&](QWidget*, const QString&) { return path; });
    ASSERT_TRUE(ui.showTheRoom());
    EXPECT_EQ(ui.status(), QStringLiteral("中心数据库未连接，无法显示全部调度台"));

    const auto result = ui.exportAndWait([&] {
        if (!GetParam().cancel) return;
        // The progress box comes up while the server keeps silent; the person gives up.
        QProgressDialog* progress = nullptr;
        ASSERT_TRUE(testing_support::runSteps(
            [&] {
                progress = ui.screen()->findChild<QProgressDialog*>(QStringLiteral("jobProgress"));
                return progress && progress->isVisible();
            },
            1500, 10));
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    ASSERT_TRUE(result.has_value()) << "the export never ended";
    EXPECT_EQ(*result, GetParam().result);
    EXPECT_EQ(ui.status(), QString::fromUtf8(GetParam().status));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(ui.screen()->findChild<QProgressDialog*>(QStringLiteral("jobProgress")), nullptr);

    // Still usable: 查询 asks again and says again what is wrong.
    QSignalSpy refreshed(ui.screen(), &journal::JournalScreen::refreshed);
    QTest::mouseClick(ui.screen()->findChild<QPushButton*>(QStringLiteral("CommandQuery")),
                      Qt::LeftButton);
    ASSERT_TRUE(refreshed.wait(15000));
    EXPECT_EQ(ui.status(), QStringLiteral("中心数据库未连接，无法显示全部调度台"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SilentServerExport,
    ::testing::Values(SilentCase{"ByTheClientsTimeLimit", false,
                                 journal::ExportResult::RoomUnavailable,
                                 "导出失败：中心数据库未连接，没有导出"},
                      SilentCase{"ByCancel", true, journal::ExportResult::Cancelled, "导出已取消"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing the room's rows: a cancel half-way, or a folder that is not there, leaves no file under
// the chosen name (nor a temporary one beside it).
TEST(RoomJournalFile, ACancelOrAnUnwritableFolderLeavesNoFile) {
    QVector<central::RoomEvent> rows(5000);
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = {QStringLiteral("pc1-1"),
                   {at("08:00:00").addSecs(i),
                    EventKind::LinkLost,
                    journal::kNoPort,
                    {},
                    {},
                    QStringLiteral("第%1条").arg(i)}};
    QTemporaryDir out;
    int asked = 0;
    EXPECT_EQ(journal::exportRoomJournalCsv(rows, out.filePath(QStringLiteral("a.csv")),
                                            journal::CsvEncoding::Utf8WithBom,
                                            [&](qint64 done, qint64 total) {
                                                EXPECT_EQ(total, rows.size());
                                                return ++asked < 2 || done == 0;
                                            }),
              journal::ExportResult::Cancelled);
    EXPECT_EQ(asked, 2) << "asked again after the first rows were written";
    EXPECT_EQ(journal::exportRoomJournalCsv(rows, out.filePath(QStringLiteral("no/such/b.csv")),
                                            journal::CsvEncoding::Gbk),
              journal::ExportResult::CannotWrite);
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

// 话务统计 of the room, and its 保存数据.
class StatsOfTheRoom {
  public:
    StatsOfTheRoom(central::CentralSettings room, const QString& saveDir)
        : room_(std::move(room)),
          screen_(std::make_unique<stats::StatsScreen>(
              QDir(saveDir).filePath(QStringLiteral("huadan.dat")), kDay, shell::Scale{1.0, 1.0},
              [saveDir](const QString&, const QString& suggested) {
                  return QDir(saveDir).filePath(suggested);
              },
              nullptr, &room_)) {
        screen_->show();
        screen_->findChild<QComboBox*>(QStringLiteral("ComboScope"))->setCurrentIndex(1);
        screen_->setQuery(stats::PeriodKind::Day, kDay, kDay, {});
    }
    stats::StatsScreen* screen() { return screen_.get(); }
    bool runAndWait() {
        QSignalSpy finished(screen_.get(), &stats::StatsScreen::finished);
        QTest::mouseClick(screen_->findChild<QPushButton*>(QStringLiteral("runStats")),
                          Qt::LeftButton);
        return finished.count() > 0 || finished.wait(20000);
    }
    void save() {
        QTest::mouseClick(screen_->findChild<QPushButton*>(QStringLiteral("saveFigures")),
                          Qt::LeftButton);
    }
    void close() { screen_.reset(); }
    // Waits for an answer to a question asked now: the questions before it have been answered.
    bool roomAnswersAgain() {
        bool answered = false;
        room_.callRecords(kDay, kDay, [&](const auto&, bool) { answered = true; });
        return testing_support::runSteps([&] { return answered; }, 20000, 10);
    }

  private:
    central::RoomQueries room_;
    std::unique_ptr<stats::StatsScreen> screen_;
};

TEST_F(RoomScreens, TheRoomsStatisticsCountEachCallOnceAndSaveEachConsolesCalls) {
    auto one = console(QStringLiteral("pc1-1"), 1);
    auto two = console(QStringLiteral("pc2-2"), 2);
    // 8012: seen by both, two seconds apart; console 2 alone has the call 8012 made again four
    // seconds later (console 1 had lost its line).
    call(*one, "8012", "09:00:00", "09:00:03");
    call(*two, "8012", "09:00:02", "09:00:05");
    call(*two, "8012", "09:00:06", "09:01:06");
    // 8013: seen by both, console 2 first.
    call(*two, "8013", "09:30:00", "09:31:00");
    call(*one, "8013", "09:30:03", "09:31:03");
    // 8014: only on console 2.
    call(*two, "8014", "11:00:00", "11:10:00");
    // 8015 twice in a row, both calls seen by both consoles.
    call(*one, "8015", "14:00:00", "14:00:02");
    call(*two, "8015", "14:00:01", "14:00:03");
    call(*one, "8015", "14:00:04", "14:01:04");
    call(*two, "8015", "14:00:05", "14:01:05");
    ASSERT_TRUE(sendAll({one.get(), two.get()}));
    ASSERT_EQ(count(QStringLiteral("SELECT count(*) FROM room_call_record")), 10);

    QTemporaryDir out;
    StatsOfTheRoom ui(settingsFor(QStringLiteral("pc1-1"), 1), out.path());
    ASSERT_TRUE(ui.runAndWait());
    const stats::CallStats& shown = ui.screen()->shown();
    EXPECT_EQ(shown.calls, 6) << ui.screen()->messageText().toStdString();
    EXPECT_EQ(shown.callsPerHour[9], 3);
    EXPECT_EQ(shown.callsPerHour[11], 1) << "the call only console 2 recorded";
    EXPECT_EQ(shown.callsPerHour[14], 2);
    EXPECT_EQ(ui.screen()->messageText(),
              QStringLiteral("全部调度台（同一通话只计一次）：1号台 3 次　2号台 3 次"));

    ui.save();
    EXPECT_EQ(ui.screen()->messageText(), QStringLiteral("数据已保存"));
    const QStringList rows = pythonCsvRows(out.filePath(QStringLiteral("话务统计.csv")));
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], QStringLiteral("范围|全部调度台|同一通话只计一次"));
    EXPECT_TRUE(rows.contains(QStringLiteral("通话次数|6")));
    EXPECT_TRUE(rows.contains(QStringLiteral("2024-01-01|6")));
    const qsizetype consoles = rows.indexOf(QStringLiteral("调度台|键盘号|通话次数"));
    ASSERT_GE(consoles, 0);
    EXPECT_EQ(rows.mid(consoles + 1),
              (QStringList{QStringLiteral("pc1-1|1|3"), QStringLiteral("pc2-2|2|3")}));

    // The scope turned back to this console: the room's figures are not saved as this console's.
    QFile::remove(out.filePath(QStringLiteral("话务统计.csv")));
    ui.screen()->findChild<QComboBox*>(QStringLiteral("ComboScope"))->setCurrentIndex(0);
    ui.save();
    EXPECT_EQ(ui.screen()->messageText(), QStringLiteral("请先统计"));
    EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("话务统计.csv"))));
}

TEST_F(RoomScreens, TheRoomsStatisticsWithAServerThatDoesNotAnswer) {
    SilentPort silent;
    ASSERT_NE(silent.port(), 0);
    QTemporaryDir out;
    StatsOfTheRoom ui(silent.settings(), out.path());
    ASSERT_TRUE(ui.runAndWait());
    EXPECT_EQ(ui.screen()->messageText(), QStringLiteral("中心数据库未连接，没有统计"));
    ui.save();
    EXPECT_EQ(ui.screen()->messageText(), QStringLiteral("请先统计"));
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty());

    // Closed while the server keeps silent: the late answer finds no window, and harms nothing.
    QTest::mouseClick(ui.screen()->findChild<QPushButton*>(QStringLiteral("runStats")),
                      Qt::LeftButton);
    ui.close();
    EXPECT_TRUE(ui.roomAnswersAgain());
}

}  // namespace
