// Port names through a spreadsheet without a display: the CSV written, a table of edited files
// and the marks of their previews, and the paced run storing and sending exactly what it reports.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ports/name_transfer.h"
#include "store/csv_writer.h"
#include "support/console_fixture.h"

using namespace ports;
using testing_support::hexText;

namespace {

// Ports count from 0 in the code and from 1 in the sheet, so index 447 is written as 448. The name
// a,"b holds both a comma and a quote, so its field is quoted and the inner quote doubled. The
// type --- starts with a minus sign, so it gets the apostrophe guard although it is not a name.
TEST(PortNamesCsv, WritesOneRowPerPortUnderTheHeading) {
    const QString csv = portNamesCsv({{0, "8000", "总机", "用户"}, {447, "", "a,\"b", "---"}});
    EXPECT_EQ(csv, "号码,端口,名称,槽位类型\r\n8000,1,总机,用户\r\n,448,\"a,\"\"b\",'---\r\n");
    QVector<QStringList> rows;
    ASSERT_TRUE(parseCsv(csv, rows));
    ASSERT_EQ(rows.size(), 3);
    // parseCsv only splits fields and undoes quoting. The guard apostrophe is still in the cell
    // here, and it is previewNameImport that takes it off, as the round trip below shows.
    EXPECT_EQ(rows[2], (QStringList{"", "448", "a,\"b", "'---"}));
}

// Names a spreadsheet would run as formulas leave as guarded text and come back unchanged, in
// both encodings an export or a spreadsheet writes; a name that merely starts with an
// apostrophe is left alone.
TEST(PortNamesCsv, FormulaLikeNamesSurviveARoundTripAsText) {
    // A cell reading '=x is how the name =x leaves, so the real name '=x has to be written
    // differently or the two would come back as one. The names 'abc and '' check that an
    // apostrophe with no formula sign behind it is not taken for a guard and stripped.
    const QStringList names = {"=1+1", "+1", "-1", "@SUM(", "=cmd|", "'=x", "'abc", "''", "\t=1"};
    QVector<PortNameRow> rows;
    for (int p = 0; p < names.size(); ++p)
        rows.push_back({p, QString::number(8000 + p), {}, "用户"});
    for (int p = 0; p < names.size(); ++p) rows[p].name = names[p];
    // The number column is guarded too, not just the name. This row is found again as cells[5],
    // because the heading takes row 0.
    rows[4].number = "-2+3";
    const QString csv = portNamesCsv(rows);
    QVector<QStringList> cells;
    ASSERT_TRUE(parseCsv(csv, cells));
    for (int p = 0; p < names.size(); ++p) {
        SCOPED_TRACE(names[p].toStdString());
        // Column 2 is the name, and p + 1 steps over the heading. front() needs a non-empty cell,
        // so an empty name must not be added to the list above.
        const QChar first = cells[p + 1][2].front();
        EXPECT_FALSE(QStringLiteral("=+-@\t\r").contains(first));
    }
    EXPECT_EQ(cells[5][0], QStringLiteral("'-2+3"));
    for (const auto encoding : {store::CsvEncoding::Utf8WithBom, store::CsvEncoding::Gbk}) {
        const QByteArray bytes = store::csvFileStart(encoding) + store::csvBytes(csv, encoding);
        // Every port counts as blank here. A row whose name equals the current one is left out of
        // the preview, so blank current names and non-empty new ones make each row show up, in
        // order, for the comparison with names.
        const ImportPreview preview = previewNameImport(bytes, [](int) { return QString(); });
        ASSERT_EQ(preview.status, ImportFileStatus::Ok);
        QStringList back;
        for (const ImportRow& r : preview.rows) back << r.newName;
        // The tab is a control character: refused, never stored.
        EXPECT_EQ(back, names);
        // A refused row still carries the name it was refused for, which is why the tab name also
        // takes part in the comparison above.
        EXPECT_EQ(preview.rows.last().problem, NameProblem::ControlCharacter);
    }
}

// One input covers CRLF, a lone CR and a last row with no line end, three rows in all. The line
// feed inside the quotes belongs to the field and does not end the row, and a quoted empty field
// still counts as a field.
TEST(ParseCsv, ReadsQuotedFieldsAndEveryLineEnd) {
    QVector<QStringList> rows;
    ASSERT_TRUE(parseCsv("a,\"b\nc\",d\r\n\"\",x\ry", rows));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"a", "b\nc", "d"}));
    EXPECT_EQ(rows[1], (QStringList{"", "x"}));
    EXPECT_EQ(rows[2], (QStringList{"y"}));
    // A quote left open makes the whole parse fail instead of yielding a last, partial row. The
    // preview reports such a file as NotCsv.
    EXPECT_FALSE(parseCsv("a,\"never closed\n", rows));
}

// One import file with the preview it must give. The marks cover every listed row, refused ones
// included, while changes counts just the rows that would be applied: a cut name counts, a refused
// or duplicate one does not.
struct FileCase {
    const char* name;
    QByteArray bytes;
    ImportFileStatus status;
    // line:port:new:problem of each preview row
    QStringList marks;
    int changes;
};

// Flattens a row to one string so that a whole preview compares as a list and a failure prints
// readably. The port is shown from 1, so a row without a port, held as -1, appears as port 0.
QString markOf(const ImportRow& r) {
    return QStringLiteral("%1:%2:%3:%4")
        .arg(r.line)
        .arg(r.port + 1)
        .arg(r.newName)
        .arg(static_cast<int>(r.problem));
}

// Puts the UTF-8 byte order mark in front. The text ends at its first NUL, so the binary case,
// which contains NULs, builds its QByteArray with an explicit length instead.
QByteArray utf8(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }

TEST(PreviewNameImport, MarksEveryProblemOfTheTableOfFiles) {
    // Port 0 is named 总机 and port 2 甲; the rest are blank.
    auto current = [](int port) {
        return port == 0 ? QStringLiteral("总机") : port == 2 ? QStringLiteral("甲") : QString();
    };
    // These numbers mirror the values of NameProblem, which markOf casts to int. Reordering that
    // enum or inserting into it shifts the marks, so both must change together.
    constexpr int none = 0, cut = 1, notGbk = 2, unsendable = 3, unknown = 4, duplicate = 5,
                  badRow = 6, control = 7, encoding = 8, unknownNumber = 9;
    // The numbers the keys show: extensions 8000 up, the last eight ports trunks T-01..T-08.
    QStringList numbers;
    // Index 442 gets T-03. The GBK case writes it as t-03 and expects port 443, so letter case
    // does not matter in the lookup, while 9999 is not in this list and gives unknownNumber.
    for (int port = 0; port < 448; ++port)
        numbers << (port < 440 ? QString::number(8000 + port)
                               : QStringLiteral("T-%1").arg(port - 439, 2, 10, QLatin1Char('0')));
    auto m = [](int line, int port, const char* name, int problem) {
        return QStringLiteral("%1:%2:%3:%4")
            .arg(line)
            .arg(port)
            .arg(QString::fromUtf8(name))
            .arg(problem);
    };
    // In the first case port 1 already has the name in the file and drops out, while port 3 loses
    // its name: a blank cell is a change that clears, not a row to ignore. Of two rows for one
    // port the first wins and the second is refused. Without a known heading the columns are port,
    // number, name. Names are trimmed before they are compared, so " 总机 " for port 1 is no change.
    const FileCase cases[] = {
        {"good, unchanged rows left out",
         utf8(
             "端口,号码,名称,槽位类型\r\n1,8000,总机,用户\r\n2,8001,调度,用户\r\n3,8002,,用户\r\n"),
         ImportFileStatus::Ok,
         {m(3, 2, "调度", none), m(4, 3, "", none)},
         2},
        {"too long is cut",
         utf8("端口,号码,名称\n5,8004,调度台一号二三,用户\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "调度台一号", cut)},
         1},
        {"not gbk",
         utf8("端口,号码,名称\n5,,A\xF0\x9F\x98\x80\n6,,\xE4\xB8\x82\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "A\xF0\x9F\x98\x80", notGbk), m(3, 6, "丂", unsendable)},
         0},
        {"unknown ports",
         utf8("端口,号码,名称\n0,,甲\n449,,乙\nx,,丙\n448,,丁\n"),
         ImportFileStatus::Ok,
         {m(2, 0, "甲", unknown), m(3, 0, "乙", unknown), m(4, 0, "丙", unknown),
          m(5, 448, "丁", none)},
         1},
        {"duplicate rows",
         utf8("端口,号码,名称\n7,,甲\n7,,乙\n"),
         ImportFileStatus::Ok,
         {m(2, 7, "甲", none), m(3, 7, "乙", duplicate)},
         1},
        {"short row",
         utf8("端口,号码,名称\n7,8006\n8,,乙\n"),
         ImportFileStatus::Ok,
         {m(2, 0, "", badRow), m(3, 8, "乙", none)},
         1},
        {"gbk file from a spreadsheet",
         QByteArray("1,8000,\xB5\xF7\xB6\xC8\r\n"),  // 调度
         ImportFileStatus::Ok,
         {m(1, 1, "调度", none)},
         1},
        {"names trimmed", utf8("1,, 总机 \n"), ImportFileStatus::Ok, {}, 0},
        {"empty", QByteArray(), ImportFileStatus::Empty, {}, 0},
        {"only a mark and blanks", QByteArray("\xEF\xBB\xBF"), ImportFileStatus::Empty, {}, 0},
        {"binary",
         QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         ImportFileStatus::NotCsv,
         {},
         0},
        {"prose",
         QByteArray("Dear maintainer\nplease rename the ports\n"),
         ImportFileStatus::NotCsv,
         {},
         0},
        {"unclosed quote", utf8("1,,\"abc\n"), ImportFileStatus::NotCsv, {}, 0},
        {"columns found by the new heading",
         utf8("号码,端口,名称,槽位类型\r\n8004,5,调度,用户\r\n8005,6,'=1+1,用户\r\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "调度", none), m(3, 6, "=1+1", none)},
         2},
        {"a heading naming other columns keeps the old order",
         utf8("a,b,c\n5,8004,调度\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "调度", none)},
         1},
        {"ports are digits with spaces around only",
         utf8(" 60 ,,甲\n+61,,乙\n6 2,,丙\n0x3F,,丁\n"),
         ImportFileStatus::Ok,
         {m(1, 60, "甲", none), m(2, 0, "乙", unknown), m(3, 0, "丙", unknown),
          m(4, 0, "丁", unknown)},
         1},
        {"control characters refused",
         utf8("5,,\"a\nb\"\n6,,x\x1B[2J\n7,,\x01\n8,,好\n"),
         ImportFileStatus::Ok,
         {m(1, 5, "a\nb", control), m(2, 6, "x\x1B[2J", control), m(3, 7, "\x01", control),
          m(4, 8, "好", none)},
         1},
        // Mostly GBK with one row saved as UTF-8 (赵六): GBK would read it as other characters.
        {"a UTF-8 row in a GBK file is refused, not garbled",
         QByteArray("1,,\xB5\xF7\xB6\xC8\r\n2,,\xE8\xB5\xB5\xE5\x85\xAD\r\n3,,\xCD\xF5\r\n"),
         ImportFileStatus::Ok,
         {m(1, 1, "调度", none), m(2, 0, "", encoding), m(3, 3, "王", none)},
         2},
        // A GBK sheet keyed by the directory number, with a remarks column and a row of bare
        // commas below the data, as a spreadsheet saves it.
        {"a GBK file keyed by 号码 reads the name column and no other",
         QByteArray("\xBA\xC5\xC2\xEB,\xC3\xFB\xB3\xC6,\xB1\xB8\xD7\xA2\r\n"
                    "8004,\xB5\xF7\xB6\xC8,\xD6\xB5\xB0\xE0\xCA\xD2\r\n"
                    "t-03,\xD6\xD0\xBC\xCC,\r\n"
                    ",,\r\n"
                    "9999,\xD2\xD2,x\r\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "调度", none), m(3, 443, "中继", none), m(5, 0, "乙", unknownNumber)},
         2},
        {"rows of bare commas are skipped like blank lines",
         utf8("端口,号码,名称\n5,,甲\n,,\n , ,\n6,,乙\n"),
         ImportFileStatus::Ok,
         {m(2, 5, "甲", none), m(5, 6, "乙", none)},
         2},
        {"bytes GBK cannot read are refused",
         QByteArray("1,,\xB5\xF7\r\n2,,\xFF\xFF\r\n"),
         ImportFileStatus::Ok,
         {m(1, 1, "调", none), m(2, 0, "", encoding)},
         1},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportPreview preview = previewNameImport(c.bytes, current, numbers);
        EXPECT_EQ(preview.status, c.status);
        QStringList marks;
        for (const ImportRow& r : preview.rows) marks << markOf(r);
        EXPECT_EQ(marks, c.marks);
        EXPECT_EQ(preview.changeCount(), c.changes);
        // The old name shown beside the new one must be what the port holds now. Rows refused for
        // lack of a port have -1 and nothing to look up.
        for (const ImportRow& r : preview.rows) {
            if (r.port >= 0) {
                EXPECT_EQ(r.oldName, current(r.port));
            }
        }
    }
}

// Half a million one-field lines and a good row: the preview lists a bounded number of refused
// rows, counts the rest, and still offers the good row.
TEST(PreviewNameImport, AHostileFileIsCountedNotListed) {
    // The good line is 7 bytes, since 好 takes three in UTF-8, and each bad line is 2. The loop
    // stops at 1048575 bytes, which makes 524284 bad lines.
    QByteArray file = "5,,好\n";
    while (file.size() < (1 << 20) - 2) file += "x\n";
    const ImportPreview preview = previewNameImport(file, [](int) { return QString(); });
    ASSERT_EQ(preview.status, ImportFileStatus::Ok);
    EXPECT_EQ(preview.changeCount(), 1);
    EXPECT_EQ(preview.refusedCount(), ImportPreview::kShownRefusedRows);
    EXPECT_EQ(preview.rows.size(), ImportPreview::kShownRefusedRows + 1);
    // Listed and merely counted rows together must account for every bad line. The size is odd, so
    // (1048575 - 6) / 2 rounds down to 524284, the same as taking off the full 7 bytes.
    EXPECT_EQ(preview.refusedCount() + preview.moreRefusedRows, (file.size() - 6) / 2);
}

// Runs imports against a real name store and a fake line, so a test can compare the file on disk
// with the frames written.
class NameImportRunTest : public ::testing::Test {
  protected:
    // Compares the file with the names stored at this moment, so rows that would change nothing
    // never reach the run. The test files must hold no refused rows, because the rows are passed
    // on unfiltered.
    QVector<ImportRow> changes(const QByteArray& file) {
        return previewNameImport(file, [this](int p) { return console.names.name(p); }).rows;
    }
    // Reads the name file back from disk, past the store's own view of it. If the file cannot be
    // opened the result is empty and the byte comparisons fail.
    QByteArray nameFile() const {
        QFile f(QDir(console.dir.path()).filePath("tamsor.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    testing_support::ConsoleFixture console;
};

// Each tick stores and sends one name. The tick that handles the last row already returns false,
// so three rows give true, true, false with no extra idle tick.
TEST_F(NameImportRunTest, StoresAndSendsByteExactNamesOnePerStep) {
    ASSERT_EQ(console.names.writeName(5, "旧"), store::StoreStatus::Ok);
    NameImportRun run(changes(utf8("6,,调度台一号二三\n7,,ABCDEFG\n9,,x\n")), console.names,
                      console.link, 1);
    ASSERT_EQ(run.total(), 3);
    EXPECT_TRUE(run.tick());
    EXPECT_EQ(console.port.writes.size(), 1);
    EXPECT_TRUE(run.tick());
    EXPECT_FALSE(run.tick());
    EXPECT_EQ(run.state(), NameImportRun::State::Done);
    ASSERT_EQ(console.port.writes.size(), 3);
    // Bytes 2 to 4 are the decimal digits of the port counted from 0, so port 6 of the sheet goes
    // out as 00 00 05. The ten name bytes are the GBK codes with the top bit cleared: B5 F7
    // becomes 35 77.
    EXPECT_EQ(hexText(console.port.writes[0]),
              "F6 01 00 00 05 35 77 36 48 4C 28 52 3B 3A 45 59 FF");
    // A one-byte letter is sent as 23 followed by its code, so five letters fill the same ten
    // bytes as five Chinese characters.
    EXPECT_EQ(hexText(console.port.writes[1]),
              "F6 01 00 00 06 23 41 23 42 23 43 23 44 23 45 04 FF");
    const QByteArray file = nameFile();
    // Each port has ten bytes at ten times its index, so port 6 starts at 50. The file keeps the
    // full GBK codes, unlike the frame, and pads short names with spaces.
    EXPECT_EQ(hexText(file.mid(50, 10)), "B5 F7 B6 C8 CC A8 D2 BB BA C5");
    EXPECT_EQ(file.mid(60, 10), "ABCDE     ");
    EXPECT_EQ(file.mid(80, 10), "x         ");
    EXPECT_TRUE(run.unsent().isEmpty());
}

TEST_F(NameImportRunTest, CancelOrLostLineHalfwayKeepsFileAndLineInStep) {
    // Both passes share one console, and the names of the first stay stored. The second pass
    // therefore uses N11 to N20: with the old names, ports 1 to 4 would be unchanged and missing
    // from the run.
    for (const bool loseLine : {false, true}) {
        SCOPED_TRACE(loseLine ? "line lost" : "cancelled");
        console.port.clearWrites();
        QByteArray csv;
        for (int p = 1; p <= 10; ++p)
            csv +=
                QByteArray::number(p) + ",,N" + QByteArray::number(p + (loseLine ? 10 : 0)) + "\n";
        NameImportRun run(changes(csv), console.names, console.link, 1);
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.tick());
        if (loseLine) {
            console.port.close();
            // The tick that finds the line closed must not leave port 5 stored, or the file would
            // hold a name that was never sent. The loop over the names below checks this.
            EXPECT_FALSE(run.tick());
            EXPECT_EQ(run.state(), NameImportRun::State::LinkLost);
            console.port.open("/dev/fake", {});
        } else {
            run.cancel();
            EXPECT_FALSE(run.tick());
            EXPECT_EQ(run.state(), NameImportRun::State::Cancelled);
        }
        EXPECT_EQ(run.sentCount(), 4);
        EXPECT_EQ(console.port.writes.size(), 4);
        const int offset = loseLine ? 10 : 0;
        for (int p = 0; p < 10; ++p) {
            const QString expected = p < 4 ? QStringLiteral("N%1").arg(p + 1 + offset) : QString();
            EXPECT_EQ(console.names.name(p), expected) << p;
        }
        // Ten rows less four sent leaves six, beginning with the row the run stopped at. The text
        // shows the port from 1, so the lost line pass expects 端口5 N15.
        EXPECT_EQ(run.unsent().size(), 6);
        EXPECT_EQ(run.unsent().front(), QStringLiteral("端口5 N%1").arg(5 + offset));
    }
}

}  // namespace
