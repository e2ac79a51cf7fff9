// The one CSV writer: cells a spreadsheet would run are guarded, the reader takes off exactly
// that guard, and the two encodings.
#include <gtest/gtest.h>

#include "store/csv_writer.h"

namespace {

TEST(CsvWriter, GuardsFormulasQuotesWhatNeedsItAndReadsBackTheText) {
    struct Case {
        const char* text;
        const char* cell;
    };
    const Case cases[] = {
        {"总机", "总机"},      {"=1+1", "'=1+1"},
        {"+1", "'+1"},         {"-1", "'-1"},
        {"@SUM(", "'@SUM("},   {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"\t=1", "'\t=1"},     {"\r=1", "\"'\r=1\""},
        {"=1,2", "\"'=1,2\""}, {"a\"b", "\"a\"\"b\""},
        {"'abc", "'abc"},      {"'=1", "''=1"},
        {"''", "'''"},         {"'", "'"},
        {"8000", "8000"},      {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(store::csvCell(text), QString::fromUtf8(c.cell));
        // Unquoted as a reader would, the guard comes off again.
        QString read = store::csvCell(text);
        if (read.startsWith('"')) read = read.mid(1, read.size() - 2).replace("\"\"", "\"");
        EXPECT_EQ(store::unguardedCell(read), text);
    }
    EXPECT_EQ(store::csvLine({"a", "=b", ""}), QStringLiteral("a,'=b,\r\n"));
}

TEST(CsvWriter, WritesUtf8WithItsMarkOrGbkWithAMarkForWhatGbkLacks) {
    using store::CsvEncoding;
    EXPECT_EQ(store::csvFileStart(CsvEncoding::Utf8WithBom), QByteArray("\xEF\xBB\xBF"));
    EXPECT_TRUE(store::csvFileStart(CsvEncoding::Gbk).isEmpty());
    EXPECT_EQ(store::csvBytes(QStringLiteral("调度"), CsvEncoding::Utf8WithBom),
              QByteArray("\xE8\xB0\x83\xE5\xBA\xA6"));
    EXPECT_EQ(store::csvBytes(QStringLiteral("调度\U0001F600"), CsvEncoding::Gbk),
              QByteArray("\xB5\xF7\xB6\xC8?"));
}

}  // namespace
