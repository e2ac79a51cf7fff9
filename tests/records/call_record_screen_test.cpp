/*
 * Drives the call record screen through its buttons and condition dialogs, then checks the list,
 * the caption, the prompts and the bytes of the record file. A test usually fills the file with
 * load(), opens a dialog from a command button and confirms it to query, print or delete. Effects
 * outside the screen are replaced through the fixture: print runs are logged, questions get a
 * prepared answer, and file steps can be made to fail. A test that swaps the file layer does so
 * before load(). Where a deletion fails, the record file must stay byte for byte as it was.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <csignal>

#include "records/print_layout.h"
#include "records/records_screens.h"
#include "screen_support.h"

using namespace records_test;

namespace {

// Records 1, 2 and 4 fall in July 2017, and records 0 and 3 do not. A deletion of that month
// therefore takes three records from between two that stay, which also shows whether order is
// kept.
const QStringList kExampleMonths{"2017-06", "2017-07", "2017-07", "2017-08", "2017-07"};

TEST_F(ScreenTest, OpensEmptyWithItsCaptionsAndListFont) {
    load({});
    EXPECT_EQ(screen->objectName(), "fomf6");
    EXPECT_EQ(screen->windowTitle(), "话单管理");
    EXPECT_EQ(screen->findChild<QLabel*>("Label1")->text(), "通话记录");
    EXPECT_EQ(caption(), "");
    EXPECT_EQ(listText(), "");
    EXPECT_TRUE(screen->list()->isReadOnly());
    EXPECT_EQ(screen->list()->objectName(), "Text1");
    EXPECT_TRUE(screen->list()->font().underline());
    const struct {
        const char* name;
        QString text;
    } buttons[] = {{"Command1", "查看"},
                   {"Command2", "打印"},
                   {"Command3", "删除"},
                   {"Command4", "返回系统管理"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_NE(button(b.name), nullptr);
        EXPECT_EQ(button(b.name)->text(), b.text);
        EXPECT_EQ(button(b.name)->accessibleName(), b.text);
    }
}

TEST_F(ScreenTest, ListFontFollowsItsOwnRuleNotTheLayoutScale) {
    // Scaling 12 points by the horizontal factor would give 15 and 18, but the list uses 14.4 and
    // 16.8. The last case has unequal factors, so it also shows that the font does not follow the
    // vertical one.
    const struct {
        double scaleX, scaleY, points;
    } cases[] = {{1.0, 1.0, 12.0}, {1.25, 1.25, 14.4}, {1.5, 1.2, 16.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scaleX);
        console.state.scaleX = c.scaleX;
        console.state.scaleY = c.scaleY;
        // A new screen is built for each case, after the scale has been set, so that its font and
        // frame are worked out from that scale.
        records::CallRecordScreen s(console.context, tools);
        EXPECT_DOUBLE_EQ(s.list()->font().pointSizeF(), c.points);
        EXPECT_EQ(s.frame()->geometry(),
                  shell::scaledRect({2550, 1440, 10260, 6465}, console.context.scale()));
    }
}

TEST_F(ScreenTest, QueryDialogStartsWithThisYearAndExplainsEmptyConditions) {
    load({});
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    auto* d = dialog("duihua1");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isWindow());
    EXPECT_EQ(d->windowTitle(), "选择查询条件");
    // The year is filled in while month and caller stay empty. Empty conditions are ignored, so
    // confirming the dialog untouched asks for the whole year.
    EXPECT_EQ(box(d, "Text1")->text(), "2024");
    EXPECT_EQ(box(d, "Text1")->maxLength(), 4);
    EXPECT_EQ(box(d, "Text2")->text(), "");
    EXPECT_EQ(box(d, "Text2")->maxLength(), 2);
    EXPECT_EQ(box(d, "Text3")->text(), "");
    auto* confirm = d->findChild<QPushButton*>("Command1");
    EXPECT_EQ(confirm->text(), "确定");
    EXPECT_TRUE(confirm->isDefault());
    EXPECT_EQ(confirm->toolTip(), "某查询条件空缺时将忽略该条件，三项都空缺时查看全部话单。");
    EXPECT_FALSE(d->windowFlags() & Qt::WindowMinMaxButtonsHint);
}

// The three dialogs look alike but for what they do: each says it inside itself, above the boxes,
// and the two that print or delete say so on their button.
TEST_F(ScreenTest, EachConditionDialogSaysWhatItDoesInsideItselfAndOnItsButton) {
    load({});
    const struct {
        const char* button;
        const char* dialog;
        const char* heading;
        const char* confirm;
    } rows[] = {{"Command1", "duihua1", "查看话单：选择查询条件", "确定"},
                {"Command2", "duihua2", "打印话单：选择打印条件", "确定打印"},
                {"Command3", "duihua3", "删除话单：选择删除时间段", "确定删除"}};
    // Collects the heading colours in a set. Two dialogs sharing a colour would leave fewer than
    // three entries.
    QSet<QRgb> bands;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dialog);
        QTest::mouseClick(button(row.button), Qt::LeftButton);
        auto* d = dialog(row.dialog);
        ASSERT_NE(d, nullptr);
        auto* heading = d->findChild<QLabel*>("LabelHeading");
        ASSERT_NE(heading, nullptr);
        EXPECT_TRUE(heading->isVisible());
        EXPECT_EQ(heading->text(), QString::fromUtf8(row.heading));
        EXPECT_EQ(d->accessibleName(), QString::fromUtf8(row.heading));
        EXPECT_LE(heading->geometry().bottom(), box(d, "Text1")->geometry().top())
            << "above the boxes, clear of them";
        EXPECT_TRUE(d->rect().contains(heading->geometry()));
        bands.insert(shell::backColour(heading).rgb());
        EXPECT_EQ(d->findChild<QPushButton*>("Command1")->text(), QString::fromUtf8(row.confirm));
    }
    EXPECT_EQ(bands.size(), 3) << "each dialog's band has a colour of its own";
}

TEST_F(ScreenTest, QueryListsMatchesWritesBoxesBackAndCloses) {
    const auto all = recordsOfMonths({"2017-07", "2017-08", "2018-07", "2017-07"});
    load(all);

    // Record 0 is also from July 2017, so the caller number is what narrows the result to record
    // 3. The month is typed without its zero and the caller with blanks around it, to show that
    // both are put in order before matching and written back to the boxes.
    auto* d = confirmDialog("Command1", "duihua1", {"2017", "7", " 2204 "});

    ASSERT_NE(d, nullptr);
    EXPECT_EQ(box(d, "Text2")->text(), "07");
    EXPECT_EQ(box(d, "Text3")->text(), "2204");
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(listText(), shown(records::kListHeader + records::listLine(all[3])));
    EXPECT_EQ(caption(), "  2017年  07月   主叫用户2204号  共有1条通话记录");
    EXPECT_EQ(screen->frame()->accessibleName(), caption());
}

TEST_F(ScreenTest, EnterInABoxRunsTheQuery) {
    load(recordsOfMonths({"2017-07"}));
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
    auto* d = dialog("duihua1");
    box(d, "Text1")->setText("2018");
    QTest::keyClick(box(d, "Text1"), Qt::Key_Return);
    // A query without matches still replaces the list, leaving the header alone in it.
    EXPECT_EQ(caption(), "    没有符合条件的记录    ");
    EXPECT_EQ(listText(), shown(records::kListHeader));
}

TEST_F(ScreenTest, BackClosesDialogsUnloadsAndShowsSettings) {
    // This test goes through the registered screens instead of the fixture's own screen, because
    // unloading and the change to the settings screen are recorded there.
    records::registerScreens(console.screens, console.context, tools);
    auto* shown = console.screens.showScreen(shell::Screen::CallRecords);
    ASSERT_NE(shown, nullptr);
    // The dialog may be destroyed along with its screen. A QPointer turns null in that case, so
    // the check below accepts a dialog that is either gone or hidden.
    QPointer<records::ConditionDialog> query;
    QTest::mouseClick(shown->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    query = shown->findChild<records::ConditionDialog*>("duihua1");
    ASSERT_TRUE(query);

    QTest::mouseClick(shown->findChild<QPushButton*>("Command4"), Qt::LeftButton);

    EXPECT_FALSE(query && query->isVisible());
    EXPECT_EQ(console.screens.events, (QStringList{"show:fomf6", "unload:fomf6", "show:fomf7"}));
}

// Print runs into a log instead of onto paper.
struct PrinterLog {
    int made = 0;
    int lines = 0;
    platform::PrintStatus begin = platform::PrintStatus::Ok;
};

// Every step succeeds except begin, whose result comes from the log, so a test can make a run fail
// at its start. Text is counted and not kept.
class LoggingPrinter final : public platform::PrintTarget {
  public:
    explicit LoggingPrinter(PrinterLog& log) : log_(log) {}
    platform::PrintStatus begin() override { return log_.begin; }
    bool newPage() override { return true; }
    void drawText(int, int, const platform::PrintFont&, const QString&) override { ++log_.lines; }
    platform::PrintStatus end() override { return platform::PrintStatus::Ok; }

  private:
    PrinterLog& log_;
};

class PrintScreen : public ScreenTest {
  protected:
    void SetUp() override {
        // The base part runs first, so that its own setup cannot overwrite the printer factory
        // installed after it.
        ScreenTest::SetUp();
        tools.printer = [this] {
            ++log.made;
            return std::make_unique<LoggingPrinter>(log);
        };
    }
    PrinterLog log;
};

TEST_F(PrintScreen, DialogHasItsCaptionsAndThisYear) {
    load({});
    QTest::mouseClick(button("Command2"), Qt::LeftButton);
    auto* d = dialog("duihua2");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "选择打印条件");
    EXPECT_EQ(box(d, "Text1")->text(), "2024");
    EXPECT_EQ(d->findChild<QPushButton*>("Command1")->toolTip(),
              "某打印条件空缺时将忽略该条件，三项都空缺时打印全部话单。");
}

TEST_F(PrintScreen, PrintsMatchesAndShowsThemWithoutHeaders) {
    const auto all = recordsOfMonths({"2017-07", "2017-08", "2017-07"});
    load(all);

    confirmDialog("Command2", "duihua2", {"2017", "7", ""});

    EXPECT_EQ(log.made, 1);
    EXPECT_GT(log.lines, 0);
    // Records 0 and 2 are the matches. Unlike a query, a print run shows them without the list
    // header.
    EXPECT_EQ(listText(), shown(records::listLine(all[0]) + records::listLine(all[2])));
    EXPECT_TRUE(listText().startsWith("\n"));
    EXPECT_EQ(caption(), "    打印2017年 07月 2条通话记录");
    EXPECT_TRUE(prompter->messages.isEmpty());
}

TEST_F(PrintScreen, EmptyFilePrintsAndChangesNothing) {
    load({});
    // Text put in by hand makes an untouched list distinguishable from one that was cleared.
    screen->list()->setPlainText("earlier");

    const QPointer<records::ConditionDialog> d = confirmDialog("Command2", "duihua2", {"", "", ""});

    // With no records to print, the printer factory is not even called.
    EXPECT_EQ(log.made, 0);
    EXPECT_EQ(listText(), "earlier");
    EXPECT_EQ(caption(), "");
    EXPECT_TRUE(!d || !d->isVisible());
}

TEST_F(PrintScreen, PrinterTroubleIsToldAndClaimsNothingPrinted) {
    const struct {
        platform::PrintStatus status;
        QString message;
    } cases[] = {
        {platform::PrintStatus::NoPrinter, "打印|没有可用的打印机，话单没有打印。"},
        {platform::PrintStatus::Failed, "打印|打印没有完成，请检查打印机后重新打印。"},
    };
    load(recordsOfMonths({"2017-07"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        prompter->messages.clear();
        log.begin = c.status;

        auto* d = confirmDialog("Command2", "duihua2", {"", "", ""});
        // Destroys a dialog that is waiting for deletion, so that the next round cannot find it by
        // name. The pointer d may dangle from here on and must not be followed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(prompter->messages, QStringList{c.message});
        // An empty caption and list show that a failed run does not present its records as
        // printed.
        EXPECT_EQ(caption(), "");
        EXPECT_EQ(listText(), "");
        Q_UNUSED(d);
    }
}

TEST_F(ScreenTest, DeletionDialogAsksForYearThenMonthAndStaysOpen) {
    load(recordsOfMonths(kExampleMonths));
    const QByteArray before = readBytes(console.callRecords.path());
    QTest::mouseClick(button("Command3"), Qt::LeftButton);
    auto* d = dialog("duihua3");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "选择删除时间段");
    EXPECT_EQ(box(d, "Text1")->text(), "");
    // Deletion works on whole months, so this dialog has no caller box.
    EXPECT_EQ(box(d, "Text3"), nullptr);
    EXPECT_EQ(d->findChild<QPushButton*>("Command1")->toolTip(), "必须指定年月。");
    const struct {
        QString year, month, message;
    } cases[] = {
        {"", "07", "选择年度|必须输入4位年份"},
        {"2017", "", "选择月份|必须输入月份"},
    };
    // Each round leaves one box empty and expects the message for that box. The dialog stays open
    // for the entry to be completed, and neither a question nor a file change follows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        prompter->messages.clear();
        box(d, "Text1")->setText(c.year);
        box(d, "Text2")->setText(c.month);
        QTest::mouseClick(d->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        EXPECT_EQ(prompter->messages, QStringList{c.message});
        EXPECT_TRUE(d->isVisible());
    }
    EXPECT_TRUE(prompter->questions.isEmpty());
    EXPECT_EQ(readBytes(console.callRecords.path()), before);
}

TEST_F(ScreenTest, DeletionOfAMonthWithoutRecordsSaysSo) {
    load(recordsOfMonths(kExampleMonths));
    auto* d = confirmDialog("Command3", "duihua3", {"2017", "9"});
    // The title is the part before the bar and is empty here. No question is asked, and the dialog
    // closes, unlike after a missing year or month.
    EXPECT_EQ(prompter->messages, QStringList{"|没有该月通话记录"});
    EXPECT_TRUE(prompter->questions.isEmpty());
    EXPECT_FALSE(d->isVisible());
}

TEST_F(ScreenTest, DeletionYesRewritesTheFileKeepingTheBackup) {
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);
    QString previewShown;
    // The list holds the preview only while the question is open and is empty afterwards, so it
    // has to be captured from inside the prompt.
    prompter->whileAsking = [&] { previewShown = listText(); };

    auto* d = confirmDialog("Command3", "duihua3", {"2017", "7"});

    EXPECT_EQ(box(d, "Text2")->text(), "07");
    EXPECT_EQ(prompter->questions, QStringList{"删除|确定删除这3条记录？"});
    EXPECT_EQ(previewShown, shown(records::previewLine(all[1]) + records::previewLine(all[2]) +
                                  records::previewLine(all[4])));
    EXPECT_EQ(caption(), "已删除");
    EXPECT_EQ(listText(), "");
    EXPECT_FALSE(d->isVisible());
    // Records 0 and 3 stay in their old order, while the backup holds all five as they were before
    // the deletion.
    EXPECT_EQ(readBytes(console.callRecords.path()), all[0].toBytes() + all[3].toBytes());
    EXPECT_EQ(readBytes(console.callRecords.bakPath()), fileBytes(all));
    // The count is one more than the records in the file: two kept records give 3, and the
    // untouched five give 6 in the failure tests.
    EXPECT_EQ(console.callRecords.callRecordCount(), 3);
}

TEST_F(ScreenTest, DeletionNoKeepsEveryRecord) {
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);
    prompter->answer = false;

    confirmDialog("Command3", "duihua3", {"2017", "07"});

    EXPECT_EQ(listText(), "");
    EXPECT_EQ(caption(), "");
    EXPECT_EQ(readBytes(console.callRecords.path()), fileBytes(all));
    // The backup belongs to the rewrite, so answering no must not leave one behind.
    EXPECT_FALSE(QFile::exists(console.callRecords.bakPath()));
}

TEST_F(ScreenTest, RecordsWrittenWhileTheQuestionIsOpenStay) {
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);
    const auto late = sampleRecord("2299", "2300", "2017-09-30 23:59:00");
    // Appends from inside the prompt, after the matches were counted and before the answer is
    // given.
    prompter->whileAsking = [&] { console.callRecords.append(late); };

    confirmDialog("Command3", "duihua3", {"2017", "7"});

    // The rewrite reads the file after the answer, so the record written meanwhile is kept.
    EXPECT_EQ(readBytes(console.callRecords.path()),
              all[0].toBytes() + all[3].toBytes() + late.toBytes());
    // The backup is also taken after the answer, so it holds the late record as well. Three
    // records stay in the file, which makes the count 4.
    EXPECT_EQ(readBytes(console.callRecords.bakPath()), fileBytes(all) + late.toBytes());
    EXPECT_EQ(console.callRecords.callRecordCount(), 4);
}

// A file layer whose every backup step fails.
class NoBackupOps final : public records::DeletionFileOps {
  public:
    bool exists(const QString& p) override { return real.exists(p); }
    bool remove(const QString& p) override { return real.remove(p); }
    bool writeDurably(const QString& p, const QByteArray& b) override {
        return real.writeDurably(p, b);
    }
    // The one step that does not go to the real file layer. A deletion that cannot keep a backup
    // has to stop before it replaces the record file.
    bool keepBackup(const QString&, const QString&) override { return false; }
    bool replace(const QString& f, const QString& t) override { return real.replace(f, t); }
    bool syncDirectory(const QString& d) override { return real.syncDirectory(d); }
    records::PosixDeletionFileOps real;
};

const QString kNotDeleted = "删除|删除失败，话单文件没有改动，没有删除任何记录。";

TEST_F(ScreenTest, FailedDeletionSaysNothingWasDeleted) {
    // Installed before load(), so that the screen works with this file layer from the start.
    tools.fileOps = std::make_shared<NoBackupOps>();
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);

    confirmDialog("Command3", "duihua3", {"2017", "7"});

    EXPECT_EQ(prompter->messages, QStringList{kNotDeleted});
    EXPECT_NE(caption(), "已删除");
    EXPECT_EQ(readBytes(console.callRecords.path()), fileBytes(all));
    EXPECT_EQ(console.callRecords.callRecordCount(), 6);
}

// Lowers the file size limit (with SIGXFSZ ignored) for as long as it lives.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. With the signal ignored, a write beyond the limit
        // returns an error that the code under test can handle.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
        // again, and the destructor would then fail to restore it.
        rlimit lower{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        // The limit goes back up before the old signal handling returns, so no write can meet the
        // low limit with the default action in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(ScreenTest, FullDiskLeavesTheFileAndSaysSo) {
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);
    const QString probe = console.dir.filePath("probe");
    bool probeWritten;
    {
        // Tries 200 bytes against a limit of 100, to prove that the limit works here before the
        // test relies on it. The block ends the limit before the assertion, since gtest's own
        // output to a file would fall under it too.
        FileSizeLimit limit(100);
        probeWritten = records::PosixDeletionFileOps().writeDurably(probe, QByteArray(200, 'x'));
    }
    QFile::remove(probe);
    ASSERT_FALSE(probeWritten) << "the file size limit does not stop writes here";

    {
        FileSizeLimit limit(100);  // the two kept records need 112 bytes
        confirmDialog("Command3", "duihua3", {"2017", "7"});
    }

    EXPECT_EQ(prompter->messages, QStringList{kNotDeleted});
    EXPECT_EQ(readBytes(console.callRecords.path()), fileBytes(all));
    // The interrupted rewrite must also clear away its partly written temporary file.
    EXPECT_FALSE(QFile::exists(console.callRecords.tmpPath()));
    EXPECT_EQ(console.callRecords.callRecordCount(), 6);
}

// Makes a directory read-only even for root: the immutable flag, where the file system has it.
class ReadOnlyDirectory {
  public:
    explicit ReadOnlyDirectory(const QString& path) {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        // On failure set_ stays false and the directory is left as it was. The descriptor, if
        // open, is still closed by the destructor.
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int immutable = flags_ | FS_IMMUTABLE_FL;
        set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
    }
    ~ReadOnlyDirectory() {
        // Puts the original flags back. With the flag left on, the files in the temporary
        // directory could not be removed after the test.
        if (set_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool set() const { return set_; }

  private:
    int fd_ = -1;
    int flags_ = 0;
    bool set_ = false;
};

TEST_F(ScreenTest, ReadOnlyDirectoryLeavesTheFileAndSaysSo) {
    const auto all = recordsOfMonths(kExampleMonths);
    load(all);
    // Set after load(), which has to create the record file, and lifted at the end of the test
    // body, before the fixture cleans up its directory.
    ReadOnlyDirectory readOnly(console.dir.path());
    // Setting the flag is not taken as proof: a trial write must fail as well, otherwise the test
    // is skipped because the deletion would simply succeed.
    if (!readOnly.set() ||
        records::PosixDeletionFileOps().writeDurably(console.dir.filePath("probe"), "x"))
        GTEST_SKIP() << "this file system cannot make a directory read-only for this user";

    confirmDialog("Command3", "duihua3", {"2017", "7"});

    EXPECT_EQ(prompter->messages, QStringList{kNotDeleted});
    EXPECT_EQ(readBytes(console.callRecords.path()), fileBytes(all));
    EXPECT_EQ(console.callRecords.callRecordCount(), 6);
    // Appending writes into an existing file and needs no new directory entry, so recording calls
    // goes on working where the rewrite cannot.
    ASSERT_EQ(console.callRecords.append(sampleRecord("2299", "2300", "2017-09-01 08:00:00")),
              store::StoreStatus::Ok);
}

TEST(MessageBoxPrompter, AsksWithYesAndNoInASystemMessageBox) {
    QWidget parent;
    records::MessageBoxPrompter prompter(&parent);
    QString seen;
    // Queued before confirm() is called, because confirm() blocks until the box is answered. The
    // timer fires inside the box's own event loop, where the box is the active modal widget and
    // can be read and clicked.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = box->windowTitle() + "|" + box->text();
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    EXPECT_TRUE(prompter.confirm("删除", "确定删除这3条记录？"));
    EXPECT_EQ(seen, "删除|确定删除这3条记录？");
}

}  // namespace
