/*
 * Prints call records from the console's own screen into a PDF and reads the text back with
 * pdftotext. PdfPrint puts a PDF path into the console's ini file; load() then fills the record
 * file and builds the screen, and confirmDialog() starts the print and waits for the job to
 * finish. The path has to be in the ini before the print starts. A separate test drives the
 * printer class alone, without a screen.
 */
#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>

#include "platform/qt_printer.h"
#include "screen_support.h"

using namespace records_test;

namespace {

// The text of a PDF, pages separated by form feeds.
QString pdfText(const QString& pdf) {
    QProcess tool;
    tool.start("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"});
    // A tool that is absent, too slow or failing gives the same empty text as a PDF without text,
    // so the caller must check for it.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// 60 records of 2017-07: every sixth from an outside line.
QVector<store::CallRecord> sixtyRecords() {
    QVector<store::CallRecord> all;
    for (int i = 0; i < 60; ++i) {
        const QString calling = i % 6 == 5 ? "外线" : QString::number(3000 + i);
        all.push_back(sampleRecord(
            calling, "2201", QString("2017-07-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar('0'))));
    }
    return all;
}

class PdfPrint : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        pdf = console.dir.filePath("calls.pdf");
        QSettings ini(console.install.path(), QSettings::IniFormat);
        ini.setValue("printer/pdf", pdf);
        ini.sync();
    }
    QString pdf;
};

TEST_F(PdfPrint, ConsoleIniSendsThePrintOutToAReadablePdf) {
    load(sixtyRecords());
    ASSERT_EQ(console.install.printerPdf(), pdf);

    // Three empty boxes set no condition, so all 60 records are printed.
    confirmDialog("Command2", "duihua2", {"", "", ""});

    ASSERT_TRUE(prompter->messages.isEmpty()) << prompter->messages.join(";").toStdString();
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext read nothing from " << pdf.toStdString();
    // pdftotext ends the last page with a form feed too, which would otherwise add an empty page.
    const QStringList pages = text.split('\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    // Outside lines are at i = 5, 11, ... 47 among the first 50 records, which makes 8, and at 53
    // and 59 on the second page. The total belongs on the last page only.
    const struct {
        QString title;
        int records;
        int outside;
        bool total;
    } expected[] = {{"打印话单----第1页", 50, 8, false}, {"打印话单----第2页", 10, 2, true}};
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& page = pages[p];
        EXPECT_TRUE(page.contains(expected[p].title));
        EXPECT_TRUE(page.contains("主叫号码")) << page.toStdString();
        EXPECT_TRUE(page.contains("被叫号码")) << page.toStdString();
        EXPECT_TRUE(page.contains("结束时间"));
        EXPECT_EQ(page.count(QRegularExpression("2017-07-\\d\\d 10:00:00")), expected[p].records);
        EXPECT_EQ(page.count("外线"), expected[p].outside);
        EXPECT_TRUE(page.contains("打印时间   2024-01-01 09:05"));
        EXPECT_EQ(page.contains("共打印了60条通话记录"), expected[p].total);
    }
    // Characters come back as themselves, not as look-alike radicals.
    for (QChar c : text)
        EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << int(c.unicode());
    EXPECT_EQ(caption(), "    打印60条通话记录");
}

TEST_F(PdfPrint, UnwritablePdfIsToldAndNothingClaimsToBePrinted) {
    QSettings ini(console.install.path(), QSettings::IniFormat);
    ini.setValue("printer/pdf", console.dir.filePath("no/such/dir/calls.pdf"));
    // ini lives until the end of the test, so sync() puts the new path on disk before the print.
    ini.sync();
    load(sixtyRecords());

    confirmDialog("Command2", "duihua2", {"", "", ""});

    EXPECT_EQ(prompter->messages, QStringList{"打印|打印没有完成，请检查打印机后重新打印。"});
    EXPECT_EQ(caption(), "");
    EXPECT_EQ(listText(), "");
}

TEST(QtPrinter, WithoutAnyPrinterReportsNoPrinter) {
    // With a default printer, begin() could find it and the expected status would not hold.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "this machine has a printer";
    platform::QtPrinter printer;
    EXPECT_EQ(printer.begin(), platform::PrintStatus::NoPrinter);
    EXPECT_EQ(printer.end(), platform::PrintStatus::Failed);
}

}  // namespace
