// Call records to CSV: stored times read quickly, the file re-read by Python's csv module field by
// field, the GBK option, a range of days, and a cancelled or unwritable export leaving no file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "record_samples.h"
#include "records/print_layout.h"
#include "records/record_export.h"
#include "records/record_time.h"

using namespace records;

namespace {

// Spaces around the text are allowed, but separators, digits and the calendar date must be exact.
// secondOfDay is the clock time alone: 23 * 3600 + 59 * 60 + 59 = 86399. The 0 in unreadable cases
// is compared only if a time comes back after all.
TEST(RecordTime, ReadsOnlyRealTimesOfTheStoredForm) {
    struct Case {
        const char* text;
        bool readable;
        int secondOfDay;
    };
    const Case cases[] = {
        {"2024-02-29 23:59:59", true, 86399},
        {" 2024-01-01 00:00:00  ", true, 0},
        {"2023-02-29 10:00:00", false, 0},  // no such day
        {"2024-13-01 10:00:00", false, 0},
        {"2024-01-01 24:00:00", false, 0},
        {"2024-01-01 10:60:00", false, 0},
        {"2024/01/01 10:00:00", false, 0},
        {"2024-01-01T10:00:00", false, 0},
        {"20x4-01-01 10:00:00", false, 0},
        {"", false, 0},
        {"\xEF\xBF\xBD\xEF\xBF\xBD-01-01 10:00:00", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = parseRecordTime(QString::fromUtf8(c.text));
        EXPECT_EQ(time.has_value(), c.readable);
        if (time) {
            EXPECT_EQ(time->secondOfDay, c.secondOfDay);
        }
    }
    // The duration is taken between full date-times, so it holds over midnight and the year end:
    // 30 s before midnight plus 60 s after gives 90. An end before the start gives no value, not a
    // negative number, and so does an unreadable start.
    EXPECT_EQ(talkSeconds("2023-12-31 23:59:30", "2024-01-01 00:01:00"), 90);
    EXPECT_EQ(talkSeconds("2024-01-01 00:01:00", "2023-12-31 23:59:30"), std::nullopt);
    EXPECT_EQ(talkSeconds("garbage", "2023-12-31 23:59:30"), std::nullopt);
}

// Rows of a CSV file as Python's csv module reads them, as JSON; the first element says whether
// the file began with a UTF-8 byte-order mark.
QJsonArray pythonRows(const QString& path, const char* encoding) {
    // newline='' leaves line ends to the csv module. The mark is looked for in the raw bytes
    // because utf-8-sig drops it while decoding. With the flag in front, the header is element 1
    // of the array and the first record element 2.
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "bom = raw.startswith(b'\\xef\\xbb\\xbf')\n"
        "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
        "    rows = list(csv.reader(f))\n"
        "print(json.dumps([bom] + rows))\n");
    QProcess python;
    python.start("python3", {"-c", script, path, QString::fromLatin1(encoding)});
    // A python3 that cannot start, runs past 30 seconds or exits with an error fails the test
    // here, and the caller gets an empty array.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Each test starts with four records in its own directory. Records 1 and 4 are calls from 2201,
// record 2 is from an outside line, and record 3 has times that cannot be parsed but must still be
// exported. The tests name records by their place in this list, so a change of order changes their
// expected numbers.
class CsvExport : public ::testing::Test {
  protected:
    void SetUp() override {
        // Records 2 and 3 are built by hand because sampleRecord puts the end at second 59 of the
        // starting minute, which can give neither a ten-minute call nor an unreadable end.
        const QVector<store::CallRecord> stored = {
            records_test::sampleRecord("2201", "2300", "2024-01-31 23:59:00"),
            store::CallRecord::fromBytes(
                store::CallRecord{"外线", "2202", "2024-02-01 08:00:00", "2024-02-01 08:10:05"}
                    .toBytes()),
            store::CallRecord::fromBytes(
                store::CallRecord{"2203", "2201", "2024-13-45 99:00:00", "garbage"}.toBytes()),
            records_test::sampleRecord("2201", "2204", "2024-02-29 12:00:00"),
        };
        ASSERT_TRUE(records_test::writeBytes(huadan(), records_test::fileBytes(stored)));
    }
    QString huadan() const { return dir.filePath("huadan.dat"); }
    QString target() const { return dir.filePath("out.csv"); }
    // Reads the file again on each call, so a test that rewrites huadan.dat gets the new records.
    QVector<NumberedRecord> all() const { return readCallRecordFile(huadan()).value(); }

    QTemporaryDir dir;
};

// Stored numbers a spreadsheet would run: every one is read back as text behind the apostrophe,
// in both encodings.
TEST_F(CsvExport, FormulaLikeNumbersAreWrittenAsText) {
    const QStringList numbers = {"=1+1", "-2+3", "@SUM(1)", "+1", "=cmd|"};
    QVector<store::CallRecord> stored;
    for (const QString& n : numbers)
        stored << store::CallRecord::fromBytes(
            store::CallRecord{n, n, "2024-02-01 08:00:00", "2024-02-01 08:00:05"}.toBytes());
    // Replaces the four records of SetUp, so all() now gives these five.
    ASSERT_TRUE(records_test::writeBytes(huadan(), records_test::fileBytes(stored)));
    // Both passes export to the same path, so the second must also replace the file left by the
    // first.
    for (const auto& [encoding, name] :
         {std::pair{CsvEncoding::Utf8WithBom, "utf-8-sig"}, std::pair{CsvEncoding::Gbk, "gbk"}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(exportCallRecords(all(), {}, std::nullopt, target(), encoding).status,
                  ExportStatus::Ok);
        const QJsonArray rows = pythonRows(target(), name);
        // The mark flag and the header come on top of the records: 5 + 2 = 7.
        ASSERT_EQ(rows.size(), numbers.size() + 2);
        for (int i = 0; i < numbers.size(); ++i) {
            const QJsonArray row = rows[i + 2].toArray();
            // To a CSV reader the apostrophe is an ordinary character, so it comes back as part of
            // the field.
            EXPECT_EQ(row[0].toString(), "'" + numbers[i]);
            EXPECT_EQ(row[1].toString(), "'" + numbers[i]);
        }
    }
}

TEST_F(CsvExport, PythonReadsEveryFieldBackWithTheMark) {
    const ExportResult result =
        exportCallRecords(all(), {}, std::nullopt, target(), CsvEncoding::Utf8WithBom);
    ASSERT_EQ(result.status, ExportStatus::Ok);
    // The count leaves out the header: 4 rows here, though the array below has 6 elements.
    EXPECT_EQ(result.rows, 4);

    const QJsonArray rows = pythonRows(target(), "utf-8-sig");
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[0].toBool());
    // Fields are expected without the padding of their stored widths. The fifth column is end
    // minus start: 08:00:00 to 08:10:05 is 10 * 60 + 5 = 605. Record 3 keeps its unreadable times
    // as they were stored and has an empty duration.
    const QStringList expected[] = {
        {"主叫号码", "被叫号码", "开始时间", "结束时间", "通话时长(秒)", "记录号"},
        {"2201", "2300", "2024-01-31 23:59:00", "2024-01-31 23:59:59", "59", "1"},
        {"外线", "2202", "2024-02-01 08:00:00", "2024-02-01 08:10:05", "605", "2"},
        {"2203", "2201", "2024-13-45 99:00:00", "garbage", "", "3"},
        {"2201", "2204", "2024-02-29 12:00:00", "2024-02-29 12:00:59", "59", "4"},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(r);
        // r + 1 steps over the mark flag, so r = 0 is the header and r = 1 is record 1.
        const QJsonArray fields = rows[r + 1].toArray();
        ASSERT_EQ(fields.size(), 6);
        for (int f = 0; f < 6; ++f) EXPECT_EQ(fields[f].toString(), expected[r][f]) << f;
    }
}

TEST_F(CsvExport, QueryConditionsAndDayRangesChooseTheRows) {
    struct Case {
        const char* name;
        QueryConditions conditions;
        std::optional<std::pair<QDate, QDate>> days;
        QStringList numbers;  // record numbers exported
    };
    // The exported number is the record's place in the file, not a row count, so the calls from
    // 2201 come out as 1 and 4. Both ends of a day range belong to it: the call at 23:59 on 31
    // January and the one at 08:00 on 1 February are chosen. Record 3, whose start is no real
    // date, falls into neither February nor the range.
    const Case cases[] = {
        {"calling 2201", {"", "", "2201"}, std::nullopt, {"1", "4"}},
        {"february", {"2024", "2", ""}, std::nullopt, {"2", "4"}},
        {"range over the month end",
         {},
         std::make_pair(QDate(2024, 1, 31), QDate(2024, 2, 1)),
         {"1", "2"}},
        {"empty range", {}, std::make_pair(QDate(2025, 1, 1), QDate(2025, 1, 2)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportResult result =
            exportCallRecords(all(), c.conditions, c.days, target(), CsvEncoding::Utf8WithBom);
        // A choice that matches nothing is still a success, with 0 rows.
        ASSERT_EQ(result.status, ExportStatus::Ok);
        EXPECT_EQ(result.rows, c.numbers.size());
        const QJsonArray rows = pythonRows(target(), "utf-8-sig");
        QStringList numbers;
        for (int r = 2; r < rows.size(); ++r) numbers << rows[r].toArray()[5].toString();
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(CsvExport, GbkOptionWritesGbkWithoutAMark) {
    ASSERT_EQ(exportCallRecords(all(), {}, std::nullopt, target(), CsvEncoding::Gbk).status,
              ExportStatus::Ok);
    const QByteArray bytes = records_test::readBytes(target());
    // Read as GBK, the three bytes of the mark would turn into stray characters in front of the
    // first heading.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("\xCD\xE2\xCF\xDF"));  // 外线 in GBK
    const QJsonArray rows = pythonRows(target(), "gbk");
    ASSERT_EQ(rows.size(), 6);
    // Element 3 is record 2, after the flag, the header and record 1.
    EXPECT_EQ(rows[3].toArray()[0].toString(), "外线");
}

TEST_F(CsvExport, FieldsWithCommasAndQuotesAreQuoted) {
    // The record goes straight to the export without passing through a file, so its number 7 need
    // not match a file position.
    const QVector<NumberedRecord> odd = {
        {7, {"22,01", "a\"b", "2024-01-01 10:00:00", "2024-01-01 10:00:10"}}};
    ASSERT_EQ(exportCallRecords(odd, {}, std::nullopt, target(), CsvEncoding::Utf8WithBom).status,
              ExportStatus::Ok);
    const QJsonArray fields = pythonRows(target(), "utf-8-sig")[2].toArray();
    EXPECT_EQ(fields[0].toString(), "22,01");
    EXPECT_EQ(fields[1].toString(), "a\"b");
    // An unquoted comma in the first field would push the talk time out of column 4, so this also
    // shows that the columns kept their places.
    EXPECT_EQ(fields[4].toString(), "10");
}

TEST_F(CsvExport, CancelOrUnwritableTargetLeavesNoFileBehind) {
    // With a file already at the target, a cancelled export has to leave the old contents as they
    // were, not merely avoid creating something new.
    ASSERT_TRUE(records_test::writeBytes(target(), "earlier export"));
    // The callback returns false from its first call, which asks the export to stop.
    const ExportResult cancelled =
        exportCallRecords(all(), {}, std::nullopt, target(), CsvEncoding::Utf8WithBom,
                          [](qint64, qint64) { return false; });
    EXPECT_EQ(cancelled.status, ExportStatus::Cancelled);
    EXPECT_EQ(records_test::readBytes(target()), "earlier export");

    const ExportResult unwritable = exportCallRecords(
        all(), {}, std::nullopt, dir.filePath("no/such/dir/out.csv"), CsvEncoding::Utf8WithBom);
    EXPECT_EQ(unwritable.status, ExportStatus::WriteFailed);
    // The two files are huadan.dat and the earlier out.csv. Hidden files are counted as well, so a
    // temporary file left by either attempt would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(CsvExport, ReadsWholeRecordsAndNumbersThemFromOne) {
    const QByteArray bytes = records_test::readBytes(huadan());
    // Seven extra bytes are less than one record, as after an interrupted write. They must be
    // dropped, not read as a fifth record.
    ASSERT_TRUE(records_test::writeBytes(huadan(), bytes + "partial"));
    const auto records = readCallRecordFile(huadan());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 4);
    EXPECT_EQ(records->back().number, 4);
    // A missing file reads as an empty list, not as a failure.
    EXPECT_EQ(readCallRecordFile(dir.filePath("missing.dat"))->size(), 0);
}

}  // namespace

namespace {

// Counts what reaches the printer.
class CountingPrinter final : public platform::PrintTarget {
  public:
    platform::PrintStatus begin() override { return platform::PrintStatus::Ok; }
    bool newPage() override {
        ++pages;
        return true;
    }
    void drawText(int, int, const platform::PrintFont&, const QString&) override { ++lines; }
    platform::PrintStatus end() override {
        ++ends;
        return platform::PrintStatus::Ok;
    }
    // Starts at 1 because the first page needs no newPage() call; two printed pages mean one call.
    int pages = 1;
    int lines = 0;
    int ends = 0;
};

TEST(PrintRunProgress, StopsAtAPageEndAndEndsTheDocument) {
    QVector<store::CallRecord> all;
    for (int i = 0; i < 120; ++i)
        all.push_back(records_test::sampleRecord("2201", "2300", "2017-07-03 10:00:00"));
    const PrintRun run = layoutPrintRun(all, {}, QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    ASSERT_EQ(run.pages.size(), 3);
    CountingPrinter printer;
    QVector<qint64> reported;
    // Progress is reported before the first page and after each finished one. The calls with 0 and
    // 1 return true; the call with 2 returns false, so page 3 is not begun.
    const platform::PrintStatus status = printRun(run, printer, [&](qint64 done, qint64 total) {
        reported << done;
        EXPECT_EQ(total, 3);
        return done < 2;
    });
    EXPECT_EQ(status, platform::PrintStatus::Cancelled);
    EXPECT_EQ(reported, (QVector<qint64>{0, 1, 2}));
    EXPECT_EQ(printer.pages, 2);
    // A cancelled run must still close the document, exactly once.
    EXPECT_EQ(printer.ends, 1);
    EXPECT_EQ(printer.lines, run.pages[0].lines.size() + run.pages[1].lines.size());
}

}  // namespace
