// The name file and the settings file: layouts on disk, blank records, defaults and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/gbk.h"
#include "store/install_settings.h"
#include "store/name_file.h"
#include "store/settings_file.h"

namespace {

// The store classes run against a fresh temporary directory in each test, and the checks compare
// either the raw bytes on disk, which fileBytes returns, or the values the classes read back. To
// test loading, writeFile plants a prepared file first. Name file tests call open before any name
// is read or written, while the settings classes are used without such a step. One parameterized
// test covers the loading cases for the settings file.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper, so the
// calling test goes on. WriteOnly truncates, so a second call replaces the earlier content. The
// bytes are flushed when f is destroyed on return.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(NameFile, IsCreatedWith450BlankRecords) {
    QTemporaryDir dir;
    store::NameFile names(dir.path());
    ASSERT_EQ(names.open(), store::StoreStatus::Ok);
    // 450 records of 10 bytes each make 4500 spaces.
    EXPECT_EQ(fileBytes(dir.filePath("tamsor.dat")), QByteArray(4500, ' '));
}

TEST(NameFile, StoresFiveCharactersPaddedAndReadsThemTrimmed) {
    QTemporaryDir dir;
    store::NameFile names(dir.path());
    names.open();
    ASSERT_EQ(names.writeName(0, QStringLiteral("A1")), store::StoreStatus::Ok);
    // Each of these characters takes two bytes in GBK, so the 10-byte record holds five and the
    // sixth is dropped.
    ASSERT_EQ(names.writeName(12, QStringLiteral("张王李赵刘钱")), store::StoreStatus::Ok);
    const QByteArray bytes = fileBytes(dir.filePath("tamsor.dat"));
    EXPECT_EQ(bytes.mid(0, 10), QByteArray("A1        "));
    // Record 12 starts at byte 12 * 10 = 120; the five byte pairs are the five characters kept.
    EXPECT_EQ(bytes.mid(120, 10).toHex().toUpper(), QByteArray("D5C5CDF5C0EED5D4C1F5"));
    EXPECT_EQ(names.name(12), QStringLiteral("张王李赵刘"));
    EXPECT_EQ(names.name(0), QStringLiteral("A1"));
}

TEST(NameFile, RecordsBeyondTheEndReadBlankAndCanBeWritten) {
    QTemporaryDir dir;
    store::NameFile names(dir.path());
    names.open();
    // Record 479 would start at byte 4790, past the 4500 bytes that open created.
    EXPECT_TRUE(names.name(479).isEmpty());
    ASSERT_EQ(names.writeName(470, QStringLiteral("末")), store::StoreStatus::Ok);
    EXPECT_EQ(names.name(470), QStringLiteral("末"));
    // Record 460 lies in the gap between the old end and the record just written, and must still
    // read as blank.
    EXPECT_TRUE(names.name(460).isEmpty());
    // The file grows only as far as the written record needs: 470 * 10 + 10 = 4710.
    EXPECT_EQ(fileBytes(dir.filePath("tamsor.dat")).size(), 4710);
}

TEST(NameFile, AnExistingFileIsKeptAsItIs) {
    QTemporaryDir dir;
    const QByteArray oldName = store::fixedField(QStringLiteral("  老王"), 10);
    writeFile(dir.filePath("tamsor.dat"), oldName);
    store::NameFile names(dir.path());
    names.open();
    // Opening must not pad a short file to 450 records or rewrite its leading spaces; those are
    // trimmed only when the name is read.
    EXPECT_EQ(fileBytes(dir.filePath("tamsor.dat")), oldName);
    EXPECT_EQ(names.name(0), QStringLiteral("老王"));
}

// The names read in one go are the names read one by one, also across the end of a short file
// and for a record padded with NULs.
TEST(NameFile, NamesReadInOneGoAreTheNamesReadOneByOne) {
    QTemporaryDir dir;
    QByteArray records = store::fixedField(QStringLiteral("老王"), 10);
    records += QByteArray("\xb5\xf7\xb6\xc8", 4) + QByteArray(6, '\0');
    records += store::fixedField(QStringLiteral("A1"), 10);
    records += QByteArray("\xb5\xf7", 2);  // a torn last record
    writeFile(dir.filePath("tamsor.dat"), records);
    store::NameFile names(dir.path());
    names.open();
    // The range covers three whole records, the torn one and two past the end, yet the list must
    // still have six entries.
    const QStringList together = names.names(0, 6);
    ASSERT_EQ(together.size(), 6);
    for (int port = 0; port < 6; ++port) EXPECT_EQ(together[port], names.name(port)) << port;
    EXPECT_EQ(together[1], QStringLiteral("调度"));
    // The second argument is a count, not an end index: records 2 and 3. The torn record still
    // gives the one character its two bytes hold.
    EXPECT_EQ(names.names(2, 2), (QStringList{QStringLiteral("A1"), QStringLiteral("调")}));
}

TEST(NameFile, ARecordPaddedWithNulsReadsAsItsName) {
    QTemporaryDir dir;
    QByteArray records = store::fixedField(QStringLiteral("老王"), 10);
    records += QByteArray("\xb5\xf7\xb6\xc8", 4) + QByteArray(6, '\0');  // "调度" and NULs
    // A record of nothing but NULs must read as an empty name.
    records += QByteArray(10, '\0');
    writeFile(dir.filePath("tamsor.dat"), records);
    store::NameFile names(dir.path());
    names.open();
    EXPECT_EQ(names.name(1), QStringLiteral("调度"));
    EXPECT_EQ(names.name(2), QString());
    EXPECT_FALSE(names.name(1).contains(QChar(0)));
}

TEST(NameFile, AMissingDirectoryFailsWithoutCrashing) {
    QTemporaryDir dir;
    // Neither directory level exists, and open is expected to fail rather than create them.
    store::NameFile names(dir.filePath("missing/deeper"));
    EXPECT_EQ(names.open(), store::StoreStatus::OpenFailed);
    EXPECT_TRUE(names.name(3).isEmpty());
    EXPECT_NE(names.writeName(3, QStringLiteral("x")), store::StoreStatus::Ok);
}

// A null file means that no settings file is written at all.
struct SettingsCase {
    const char* name;
    QByteArray file;
    store::ConsoleSettings expected;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name instead of
// a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const SettingsCase& c) { return os << c.name; }

class SettingsLoad : public ::testing::TestWithParam<SettingsCase> {};

QByteArray textRecord(const char* text) { return QByteArray(text).leftJustified(10, ' '); }
// Stores the low byte first and leaves the other eight bytes NUL: 10 becomes 0A 00. Only the low
// 16 bits of the value are kept.
QByteArray intRecord(int value) {
    QByteArray r(10, '\0');
    r[0] = char(value & 0xFF);
    r[1] = char(value >> 8);
    return r;
}

TEST_P(SettingsLoad, ReadsNumbersAndDefaults) {
    QTemporaryDir dir;
    // isNull, not isEmpty: an empty but non-null array would still create a file of zero bytes.
    if (!GetParam().file.isNull()) writeFile(dir.filePath("jianhao.dat"), GetParam().file);
    const auto s = store::SettingsFile(dir.path()).load();
    const auto& e = GetParam().expected;
    EXPECT_EQ(s.keyboardNo, e.keyboardNo);
    EXPECT_EQ(s.commPortNo, e.commPortNo);
    EXPECT_EQ(s.ringNo, e.ringNo);
    EXPECT_EQ(s.tenThousandsDigit, e.tenThousandsDigit);
    EXPECT_EQ(s.thousandsDigit, e.thousandsDigit);
    EXPECT_EQ(s.hundredsDigit, e.hundredsDigit);
}

// In the last case the integers start at bytes 30, 40, 50 and 60, and the expected digits 8, 10,
// 10 come from the last three; the 6 at byte 30 shows up in none of the compared fields. The final
// record is cut to two bytes, which must be enough to read it. The lambda's names become part of
// the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoad,
    ::testing::Values(SettingsCase{"Missing", QByteArray(), {1, 1, 1, 0, 0, 0}},
                      SettingsCase{"LeadingSpace",
                                   textRecord(" 3") + textRecord(" 2") + textRecord(" 8"),
                                   {3, 2, 8, 0, 0, 0}},
                      SettingsCase{"NoLeadingSpace",
                                   textRecord("3") + textRecord("2") + textRecord("8"),
                                   {3, 2, 8, 0, 0, 0}},
                      SettingsCase{"ZerosAndTextBecomeOne",
                                   textRecord(" 0") + textRecord("abc") + textRecord(""),
                                   {1, 1, 1, 0, 0, 0}},
                      SettingsCase{"NumberingDigits",
                                   textRecord(" 2") + textRecord(" 1") + textRecord(" 1") +
                                       intRecord(6) + intRecord(8) + intRecord(10) +
                                       intRecord(10).left(2),
                                   {2, 1, 1, 8, 10, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, WritesNumbersWithALeadingSpaceAndDigitsAsIntegers) {
    QTemporaryDir dir;
    store::SettingsFile settings(dir.path());
    ASSERT_EQ(settings.writeNumber(store::SettingsFile::RingNo, 3), store::StoreStatus::Ok);
    ASSERT_EQ(settings.writeNumberingDigits(8, 10, 10), store::StoreStatus::Ok);
    // Writing the first record last shows that a write leaves the later records in place.
    ASSERT_EQ(settings.writeNumber(store::SettingsFile::KeyboardNo, 5), store::StoreStatus::Ok);
    const QByteArray bytes = fileBytes(dir.filePath("jianhao.dat"));
    // The last digit starts at byte 60 and takes only two bytes, hence 62 rather than 70.
    ASSERT_EQ(bytes.size(), 62);
    EXPECT_EQ(bytes.mid(0, 10), QByteArray(" 5        "));
    // The port number was never written, so its record is a NUL-filled gap, which load below turns
    // into the default 1.
    EXPECT_EQ(bytes.mid(10, 10), QByteArray(10, '\0'));
    EXPECT_EQ(bytes.mid(20, 10), QByteArray(" 3        "));
    // The explicit length is needed because the literal holds a NUL, where the array would
    // otherwise end.
    EXPECT_EQ(bytes.mid(40, 2), QByteArray("\x08\x00", 2));
    EXPECT_EQ(bytes.mid(50, 2), QByteArray("\x0A\x00", 2));
    EXPECT_EQ(bytes.mid(60, 2), QByteArray("\x0A\x00", 2));
    const auto s = settings.load();
    EXPECT_EQ(s.keyboardNo, 5);
    EXPECT_EQ(s.commPortNo, 1);
    EXPECT_EQ(s.ringNo, 3);
    EXPECT_EQ(s.hundredsDigit, 10);
}

TEST(SettingsFile, AnUnwritableLocationReportsTheFailure) {
    QTemporaryDir dir;
    store::SettingsFile settings(dir.filePath("no/such/dir"));
    EXPECT_NE(settings.writeNumber(store::SettingsFile::KeyboardNo, 2), store::StoreStatus::Ok);
    EXPECT_EQ(settings.load().keyboardNo, 1);
}

TEST(InstallSettings, DefaultsAndValues) {
    QTemporaryDir dir;
    store::InstallSettings install(dir.path());
    // Ports count from 1 but device names from 0, so port 8 is ttyS7.
    EXPECT_EQ(install.serialDevice(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(install.serialDevice(8), QStringLiteral("/dev/ttyS7"));
    EXPECT_FALSE(install.banner().isEmpty());
    EXPECT_TRUE(install.identServiceCodeHash().isEmpty());
    writeFile(
        dir.filePath("console.ini"),
        "[serial]\nport3=/dev/pts/9\n[install]\nbanner=北站调度\n[printer]\npdf=/tmp/x.pdf\n");
    // The same object answered before the file existed, so it must pick up values written after
    // its construction.
    EXPECT_EQ(install.serialDevice(3), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(install.banner(), QStringLiteral("北站调度"));
    EXPECT_EQ(install.printerPdf(), QStringLiteral("/tmp/x.pdf"));
    // A comma in a value as a person types it: one text, not a list.
    writeFile(dir.filePath("console.ini"), "[install]\nbanner=北站调度, 一号台\n");
    EXPECT_EQ(install.banner(), QStringLiteral("北站调度, 一号台"));
}

}  // namespace
