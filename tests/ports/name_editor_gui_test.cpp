// fomf9 driven through its widgets: names typed, stored in the name file, sent as name frames;
// refusals and write failures.
#include <sys/resource.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <csignal>

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTableWidget>

#include "ports/name_editor.h"
#include "ports/name_import_dialog.h"
#include "ports/name_rules.h"
#include "ports/name_transfer.h"
#include "ports_screen_fixture.h"
#include "store/gbk.h"
#include "support/resident_memory.h"

namespace ports_testing {
namespace {

// Fixture for fomf9. The name file lies in the console's directory, so a test can compare three
// views of a name: the cell on the screen, the answer of console.names and the bytes on disk.
class NameEditorTest : public PortsScreenTest {
  protected:
    ports::NameEditor* openEditor() {
        return qobject_cast<ports::NameEditor*>(open(shell::Screen::NameEditor));
    }
    QLineEdit* nameBox() const { return child<QLineEdit>(QStringLiteral("mingcheng")); }
    // Clears first, as the box already holds the stored name of the selected cell and typing would
    // add to it. An empty name just leaves the box empty.
    void typeName(const QString& name) {
        nameBox()->clear();
        typeText(nameBox(), name);
    }
    // Reads the file afresh on each call, so a test sees what was written and not what the store
    // has in memory. A file that cannot be opened gives an empty array.
    QByteArray nameFileBytes() const {
        QFile file(QDir(console.dir.path()).filePath(QStringLiteral("tamsor.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Records are ten bytes long, in port order and without a file header: port 200 starts at byte
    // 2000. Past the end of the file the result is short or empty.
    QByteArray recordBytes(int port) const { return nameFileBytes().mid(10 * port, 10); }
};

// Names are stored before the screen opens, because loading copies them into the cells. Slots 0 to
// 5 cover the kinds of header: a first number for type 17 (slot 1 gives 2200 + 8 = 2208), loop
// trunk, DT, EM, and dashes for the slot without a board.
TEST_F(NameEditorTest, LoadShowsStoredNamesAndSelectsTheFirstCell) {
    ASSERT_EQ(console.names.writeName(0, QStringLiteral("总机")), store::StoreStatus::Ok);
    ASSERT_EQ(console.names.writeName(223, QStringLiteral("ab")), store::StoreStatus::Ok);
    setSlot(0, 17);
    setSlot(1, 17);
    setSlot(2, 19);
    setSlot(3, 129);
    setSlot(4, 52);
    numberPorts(2200);
    auto* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->objectName(), QStringLiteral("fomf9"));
    EXPECT_EQ(label("Label5")->text(), QStringLiteral("设置分机名称(1-224门)"));
    // lubie counts the cells of the page from 1, lubie1 the ports of both pages from 1; on the
    // first page they are equal.
    EXPECT_EQ(editor->lubie(), QStringLiteral("1"));
    EXPECT_EQ(label("lubie1")->text(), QStringLiteral("1"));
    EXPECT_EQ(greenCell(), 0);
    EXPECT_EQ(cell(0)->text(), QStringLiteral("总机"));
    EXPECT_EQ(cell(223)->text(), QStringLiteral("ab"));
    EXPECT_EQ(nameBox()->text(), QStringLiteral("总机"));
    const char* headers[] = {"2200", "2208", "环路", "DT", "EM", "---"};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(header(k)->text(), QString::fromUtf8(headers[k])) << k;
    EXPECT_EQ(button("Command2")->text(), QStringLiteral("下一页"));
    EXPECT_EQ(button("queding")->text(), QStringLiteral("确定"));
}

struct NameCase {
    const char* name;
    const char* typed;
    int page;
    int cell;
    // Null leaves out the comparison with a literal frame or record; the stored bytes are still
    // compared with store::fixedField().
    const char* frame;
    const char* record;  // hex of the 10 stored bytes
    const char* lubieAfter;
    const char* portNumberAfter;
};

// A frame holds five characters of two bytes. A double-byte character goes as its GBK bytes
// without their top bits, D5 C5 as 55 45; an ASCII character goes as 23 and its code, A as 23 41.
// Unused places are 00 in the frame but spaces (20) in the file. The euro sign is one byte, 80, in
// the file and gets no place in the frame. The check byte complements the sum before it: for AB on
// port 0 the sum ends in C0, giving 3F.
const NameCase kNameCases[] = {
    {"AsciiOnPortZero", "AB", 0, 0, "F6 01 00 00 00 23 41 23 42 00 00 00 00 00 00 3F FF",
     "41 42 20 20 20 20 20 20 20 20", "2", "2"},
    {"DoubleByteAndDigit", "张1", 0, 12, "F6 01 00 01 02 55 45 23 31 00 00 00 00 00 00 17 FF",
     "D5 C5 31 20 20 20 20 20 20 20", "14", "14"},
    {"LastPortWrapsOnItsPage", "A", 1, 223, "F6 01 04 04 07 23 41 00 00 00 00 00 00 00 00 95 FF",
     "41 20 20 20 20 20 20 20 20 20", "1", "225"},
    {"OneByteHighCharacterTakesNoCell", "A€B", 0, 1,
     "F6 01 00 00 01 23 41 23 42 00 00 00 00 00 00 3E FF", "41 80 42 20 20 20 20 20 20 20", "3",
     "3"},
    {"EmptyNameStoresSpaces", "", 0, 2, "F6 01 00 00 02 00 00 00 00 00 00 00 00 00 00 06 FF",
     "20 20 20 20 20 20 20 20 20 20", "4", "4"},
    {"FiveDoubleByteCharacters", "调度台一号", 0, 3, nullptr, nullptr, "5", "5"},
};

class NameConfirm : public NameEditorTest, public ::testing::WithParamInterface<NameCase> {};

// An old name is stored beforehand so that the empty name, too, has something to replace.
// Confirming stores, sends, rewrites the cell and moves on, and each of these results has a check
// of its own.
TEST_P(NameConfirm, StoresTheNameAndSendsItsFrame) {
    const NameCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    const int port = 224 * c.page + c.cell;
    ASSERT_EQ(console.names.writeName(port, QStringLiteral("旧")), store::StoreStatus::Ok);
    auto* editor = openEditor();
    if (c.page == 1) click("Command2");
    clickCell(c.cell);
    EXPECT_EQ(nameBox()->text(), QStringLiteral("旧"));
    typeName(typed);
    click("queding");

    ASSERT_EQ(console.port.writes.size(), 1);
    if (c.frame) {
        EXPECT_EQ(sentFrames().front(), QString::fromLatin1(c.frame));
    }
    if (c.record) {
        EXPECT_EQ(hexText(recordBytes(port)), QString::fromLatin1(c.record));
    }
    EXPECT_EQ(recordBytes(port), store::fixedField(typed, 10));
    EXPECT_EQ(console.names.name(port), typed);  // what the keyboard's captions read
    EXPECT_EQ(cell(c.cell)->text(), typed);
    EXPECT_EQ(editor->lubie(), QString::fromLatin1(c.lubieAfter));
    EXPECT_EQ(label("lubie1")->text(), QString::fromLatin1(c.portNumberAfter));
    EXPECT_EQ(greenCell(), QString::fromLatin1(c.lubieAfter).toInt() - 1);
    // The box must hold the next cell's name after moving on, or a second confirm would write the
    // previous text there.
    EXPECT_EQ(nameBox()->text(), cell(greenCell())->text());
    EXPECT_EQ(label("tishi")->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(Frames, NameConfirm, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NameEditorTest, NamesSurviveReopeningAndEnterConfirms) {
    openEditor();
    clickCell(12);
    typeName(QStringLiteral("张1"));
    QTest::keyClick(nameBox(), Qt::Key_Return);
    ASSERT_EQ(console.port.writes.size(), 1);
    EXPECT_EQ(sentFrames().front(),
              QStringLiteral("F6 01 00 01 02 55 45 23 31 00 00 00 00 00 00 17 FF"));

    console.screens.unloadScreens({shell::Screen::NameEditor});
    // deleteLater() takes effect through a deferred event, and no event loop runs here. Sending
    // these events by hand destroys a screen that waits for deletion before the next one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A second store object on the same directory shows that the name is on disk and not just in
    // console.names.
    store::NameFile reopened(console.dir.path());
    ASSERT_EQ(reopened.open(), store::StoreStatus::Ok);
    EXPECT_EQ(reopened.name(12), QStringLiteral("张1"));
    openEditor();
    EXPECT_EQ(cell(12)->text(), QStringLiteral("张1"));
}

// Two refusals with different messages: the emoji has no GBK code and cannot be stored, while 丂
// has one (81 40) but lies outside GB2312 and cannot be sent. The second has to be refused before
// storing as well, or file and switch would hold different names.
TEST_F(NameEditorTest, RefusedNamesLeaveTheFileAndTheLineUntouched) {
    ASSERT_EQ(console.names.writeName(5, QStringLiteral("原名")), store::StoreStatus::Ok);
    auto* editor = openEditor();
    clickCell(5);
    const QByteArray before = nameFileBytes();
    struct Case {
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"A\xF0\x9F\x98\x80", "名称含有不能存储的字符"},
        {"丂", "名称含有不能发送的字符"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        typeName(QString::fromUtf8(c.typed));
        click("queding");
        EXPECT_EQ(nameFileBytes(), before);
        EXPECT_TRUE(console.port.writes.isEmpty());
        EXPECT_EQ(label("tishi")->text(), QString::fromUtf8(c.message));
        EXPECT_EQ(editor->lubie(), QStringLiteral("6"));
        EXPECT_EQ(cell(5)->text(), QStringLiteral("原名"));
        // The refused text stays in the box, so the user can correct it.
        EXPECT_EQ(nameBox()->text(), QString::fromUtf8(c.typed));
    }
    typeName(QStringLiteral("新名"));
    click("queding");
    EXPECT_EQ(label("tishi")->text(), QString());
    EXPECT_EQ(console.names.name(5), QStringLiteral("新名"));
}

// The limit is five characters, not ten bytes: ABCDEFG is cut to ABCDE although seven letters
// would fit the record, because the frame has five places. File, frame and cell must agree on the
// cut name, and the message tells the user about it.
TEST_F(NameEditorTest, LongNamesAreCutToFiveCharactersInTheFileAndTheFrame) {
    struct Case {
        const char* typed;
        int cell;
        const char* record;  // the ten bytes of tamsor.dat
        const char* frame;
        const char* shown;
    };
    const Case cases[] = {
        {"调度台一号二三", 5, "B5 F7 B6 C8 CC A8 D2 BB BA C5",
         "F6 01 00 00 05 35 77 36 48 4C 28 52 3B 3A 45 59 FF", "调度台一号"},
        {"ABCDEFG", 6, "41 42 43 44 45 20 20 20 20 20",
         "F6 01 00 00 06 23 41 23 42 23 43 23 44 23 45 04 FF", "ABCDE"},
    };
    auto* editor = openEditor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        console.port.writes.clear();
        clickCell(c.cell);
        typeName(QString::fromUtf8(c.typed));
        click("queding");
        EXPECT_EQ(recordBytes(c.cell).toHex(' ').toUpper(), QByteArray(c.record));
        ASSERT_EQ(console.port.writes.size(), 1);
        EXPECT_EQ(sentFrames().front(), QString::fromLatin1(c.frame));
        EXPECT_EQ(cell(c.cell)->text(), QString::fromUtf8(c.shown));
        // Cell 5 is 6 in lubie, and confirming moves one further, to 7.
        EXPECT_EQ(editor->lubie(), QString::number(c.cell + 2));
        EXPECT_EQ(label("tishi")->text(), ports::kNameCutText);
    }
}

// Writes past a small file-size limit fail with EFBIG, for root too.
class FileSizeLimit {
  public:
    // SIGXFSZ has to be ignored first: by default it ends the process when a write passes the
    // limit, and the write could not return an error.
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        // Lowers just the soft limit. The hard limit keeps its value, so lift() can raise the soft
        // one again without privileges.
        limited.rlim_cur = bytes;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    // May be called more than once: ok_ goes false after the first time, so the destructor does
    // nothing when the test has already lifted the limit.
    void lift() {
        if (!ok_) return;
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
        ok_ = false;
    }
    bool ok() const { return ok_; }

  private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(NameEditorTest, WriteFailureKeepsTheOldNameAndSendsNothing) {
    ASSERT_EQ(console.names.writeName(200, QStringLiteral("旧名")), store::StoreStatus::Ok);
    auto* editor = openEditor();
    clickCell(200);
    const QByteArray before = nameFileBytes();
    {
        FileSizeLimit limit(1000);  // record 201 starts at byte 2000
        ASSERT_TRUE(limit.ok());
        typeName(QStringLiteral("新名"));
        click("queding");
        // Lifted before the checks, because the limit holds for the whole process, including test
        // output that is redirected to a file.
        limit.lift();
        EXPECT_EQ(label("tishi")->text(), ports::kNameWriteFailedText);
        EXPECT_TRUE(console.port.writes.isEmpty());
        EXPECT_EQ(nameFileBytes(), before);
        EXPECT_EQ(editor->lubie(), QStringLiteral("201"));
        EXPECT_EQ(cell(200)->text(), QStringLiteral("旧名"));
    }
    // The refused record must not reach the disk with a later, successful write either.
    clickCell(10);
    typeName(QStringLiteral("甲"));
    click("queding");
    // One write in total, the one for cell 10: the failed name sent none.
    EXPECT_EQ(console.port.writes.size(), 1);
    EXPECT_EQ(console.names.name(10), QStringLiteral("甲"));
    EXPECT_EQ(console.names.name(200), QStringLiteral("旧名"));
    EXPECT_EQ(recordBytes(200), before.mid(2000, 10));
}

// Unlike fomf8, paging here goes back to cell 0, even from cell 40. Cell n of the second page
// reads record 224 + n, so cells 0 and 223 show ports 224 and 447.
TEST_F(NameEditorTest, PagingLoadsTheOtherRecordsAndSelectsTheirFirstCell) {
    ASSERT_EQ(console.names.writeName(0, QStringLiteral("甲")), store::StoreStatus::Ok);
    ASSERT_EQ(console.names.writeName(224, QStringLiteral("乙")), store::StoreStatus::Ok);
    ASSERT_EQ(console.names.writeName(447, QStringLiteral("丙")), store::StoreStatus::Ok);
    setSlot(28, 17);
    numberPorts(2200);
    auto* editor = openEditor();
    // Cell 0 is already selected: the name box must still change to the new page's name.
    click("Command2");
    EXPECT_EQ(label("Label5")->text(), QStringLiteral("设置分机名称(225-448门)"));
    EXPECT_EQ(button("Command2")->text(), QStringLiteral("上一页"));
    EXPECT_EQ(header(0)->text(), QStringLiteral("2424"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("乙"));
    EXPECT_EQ(cell(223)->text(), QStringLiteral("丙"));
    EXPECT_EQ(editor->lubie(), QStringLiteral("1"));
    EXPECT_EQ(label("lubie1")->text(), QStringLiteral("225"));
    EXPECT_EQ(nameBox()->text(), QStringLiteral("乙"));
    EXPECT_EQ(greenCell(), 0);

    clickCell(40);
    click("Command2");
    EXPECT_EQ(label("Label5")->text(), QStringLiteral("设置分机名称(1-224门)"));
    EXPECT_EQ(cell(0)->text(), QStringLiteral("甲"));
    EXPECT_EQ(nameBox()->text(), QStringLiteral("甲"));
    EXPECT_EQ(label("lubie1")->text(), QStringLiteral("1"));
    EXPECT_EQ(greenCell(), 0);
}

TEST_F(NameEditorTest, ExportWritesAllPortsWithNumbersNamesAndSlotKinds) {
    ASSERT_EQ(console.names.writeName(0, QStringLiteral("总机")), store::StoreStatus::Ok);
    setSlot(0, 17);
    setSlot(1, 19);
    numberPorts(2200);
    auto* editor = openEditor();
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("names.csv"));
    // The first function supplies the path for export, the second the path for import. They answer
    // in place of a file dialog, which would wait for a user.
    editor->setFileChoosers({[&] { return path; }, {}});
    click("Command3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark; its three bytes are cut off before parsing.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QVector<QStringList> rows;
    ASSERT_TRUE(ports::parseCsv(QString::fromUtf8(bytes.mid(3)), rows));
    // One title row and 448 ports. Row numbers equal the port counted from 1, so rows[9] is the
    // first port of slot 1, the loop trunk. ASSERT, because the lines below index up to row 448.
    ASSERT_EQ(rows.size(), 449);
    EXPECT_EQ(rows[0], (QStringList{"号码", "端口", "名称", "槽位类型"}));
    EXPECT_EQ(rows[1], (QStringList{"2200", "1", "总机", "用户"}));
    EXPECT_EQ(rows[9][3], QStringLiteral("环路"));
    EXPECT_EQ(rows[448][1], QStringLiteral("448"));
    EXPECT_EQ(label("tishi")->text(), QStringLiteral("已导出448个端口的名称"));
}

// Ports in the file count from 1: the row for port 2 is stored and sent as port 1. Port 999 stays
// in the preview with a reason but takes no part in the run, so two names are handled out of three
// rows.
TEST_F(NameEditorTest, ImportPreviewsThenStoresSendsAndShowsTheChangedNames) {
    ASSERT_EQ(console.names.writeName(1, QStringLiteral("旧名")), store::StoreStatus::Ok);
    auto* editor = openEditor();
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("edited.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "\xEF\xBB\xBF端口,号码,名称,槽位类型\r\n2,2201,调度台一号二三,用户\r\n"
            "3,2202,甲,用户\r\n999,,乙,用户\r\n");
    }
    editor->setFileChoosers({{}, [&] { return path; }});
    click("Command4");
    // The file is read on a worker; the preview opens when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->importDialog() != nullptr; }, 5000));
    ports::NameImportDialog* dialog = editor->importDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->pacing().stop();
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("previewTable"));
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("旧名"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("调度台一号"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("超过5个字，截为前5个字"));
    EXPECT_EQ(table->item(2, 4)->text(), QStringLiteral("没有这个端口"));
    EXPECT_TRUE(console.port.writes.isEmpty());
    // Tab leaves the table for the buttons instead of walking its cells.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(dialog->focusWidget(), table);

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmImport")),
                      Qt::LeftButton);
    dialog->pacing().stop();  // the test steps the run itself
    // Confirming handles the first name at once; the next one waits for a step().
    EXPECT_EQ(console.port.writes.size(), 1);
    dialog->step();
    ASSERT_EQ(console.port.writes.size(), 2);
    // The same name goes to port 5 in the test of long names, with check byte 59. The port digit
    // is 4 lower here, so the complement is 4 higher: 5D.
    EXPECT_EQ(sentFrames()[0],
              QStringLiteral("F6 01 00 00 01 35 77 36 48 4C 28 52 3B 3A 45 5D FF"));
    EXPECT_EQ(recordBytes(1).toHex(' ').toUpper(), QByteArray("B5 F7 B6 C8 CC A8 D2 BB BA C5"));
    EXPECT_EQ(console.names.name(2), QStringLiteral("甲"));
    EXPECT_EQ(dialog->findChild<QProgressBar*>(QStringLiteral("importProgress"))->value(), 2);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("importSummary"))->text(),
              QStringLiteral("已存储并发送2个名称"));
    // The grid behind the dialog follows the import without being reopened.
    EXPECT_EQ(cell(1)->text(), QStringLiteral("调度台一号"));
    EXPECT_EQ(cell(2)->text(), QStringLiteral("甲"));
}

// Without a title row the first field is taken as the port and the third as the name. Confirming
// handles port 1 and the step port 2, then Escape stops the run. The other three names must be
// neither stored nor sent, and the dialog has to stay open, for it shows the list of what is
// missing.
TEST_F(NameEditorTest, StoppingAnImportListsWhatWasNotSent) {
    auto* editor = openEditor();
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("edited.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int p = 1; p <= 5; ++p)
            file.write(QByteArray::number(p) + ",,N" + QByteArray::number(p) + "\n");
    }
    editor->setFileChoosers({{}, [&] { return path; }});
    click("Command4");
    // The file is read on a worker; the preview opens when it is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->importDialog() != nullptr; }, 5000));
    ports::NameImportDialog* dialog = editor->importDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmImport")),
                      Qt::LeftButton);
    dialog->pacing().stop();
    dialog->step();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(console.port.writes.size(), 2);
    EXPECT_EQ(console.names.name(1), QStringLiteral("N2"));
    EXPECT_EQ(console.names.name(2), QString());
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>(QStringLiteral("unsentList"))->toPlainText(),
              QStringLiteral("端口3 N3\n端口4 N4\n端口5 N5"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("importSummary"))->text(),
              QStringLiteral("已停止：2个名称已存储并发送，3个没有"));
}

using testing_support::residentKib;

// One good row and half a million one-field lines just under 1 MiB: the screen keeps answering
// (a timer on its thread is never held long; the bound is generous, the benchmark measures),
// memory stays near the file's size, and the preview counts what it does not list.
TEST_F(NameEditorTest, AHostileImportFileNeitherHoldsTheScreenNorFillsMemory) {
    auto* editor = openEditor();
    const QString path = QDir(console.dir.path()).filePath(QStringLiteral("hostile.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes = "5,,好\n";
        while (bytes.size() < (1 << 20) - 2) bytes += "x\n";
        file.write(bytes);
    }
    editor->setFileChoosers({{}, [&] { return path; }});
    // The high-water mark starts again from now (Linux resets it on "5").
    if (QFile clear(QStringLiteral("/proc/self/clear_refs")); clear.open(QIODevice::WriteOnly))
        clear.write("5");
    // The resident size now is set against the peak (VmHWM) later, both in KiB. The difference
    // bounds what the import added, and 64 * 1024 allows it 64 MiB.
    const qint64 residentBefore = residentKib("VmRSS:");
    QElapsedTimer clock;
    qint64 latest = 0;
    qint64 worstLateness = 0;
    QTimer ping;
    ping.setInterval(10);
    // Lateness is the gap between two ticks less the 10 ms it should be: a gap of 35 ms counts as
    // 25. qWaitFor runs the event loop, so a thread held up by the import shows as one long gap.
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstLateness = std::max(worstLateness, now - latest - ping.interval());
        latest = now;
    });
    clock.start();
    ping.start();
    click("Command4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->importDialog() != nullptr; }, 30000));
    ping.stop();
    // A generous bound on a shared, loaded machine (the whole file on this thread took seconds):
    // the benchmark measures the preview itself.
    EXPECT_LT(worstLateness, 500);
    // Well under the hundreds of megabytes a row list of the whole file took.
    EXPECT_LT(residentKib("VmHWM:") - residentBefore, 64 * 1024);
    ports::NameImportDialog* dialog = editor->importDialog();
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("previewTable"));
    // The one good row plus a fixed number of refused ones; the summary mentions the rest.
    EXPECT_EQ(table->rowCount(), ports::ImportPreview::kShownRefusedRows + 1);
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("importSummary"))
                    ->text()
                    .contains(QStringLiteral("另有")));
    // One usable row is enough to allow the import, however many were refused.
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("confirmImport"))->isEnabled());
}

TEST_F(NameEditorTest, BackButtonUnloadsAndShowsTheSettingsHub) {
    openEditor();
    click("Command1");
    EXPECT_EQ(console.screens.events, (QStringList{"show:fomf9", "unload:fomf9", "show:fomf7"}));
}

}  // namespace
}  // namespace ports_testing
