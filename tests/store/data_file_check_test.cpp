// Checks of the data files as found on disk: damaged files are told apart from good and missing
// ones, and nothing is written.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "store/data_file_check.h"

namespace {

using store::FileCheck;

// Puts given bytes, or no file at all, at a temporary path, runs one of three checks on it and
// compares the verdict with the expected one: Fine, Missing or Damaged. A single test body serves
// all cases, with Which selecting the check to call. Afterwards the path is looked at again,
// because a check may neither alter a file nor create one.
enum class Which { Names, Settings, Install };

// Empty contents and nullopt are different cases: a file of zero bytes is Fine for names and
// settings, while no file is Missing.
struct CheckCase {
    const char* name;
    Which which;
    std::optional<QByteArray> contents;  // nullopt: no file
    FileCheck expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// CheckCase.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

QByteArray repeated(const QByteArray& record, int times) {
    QByteArray all;
    for (int i = 0; i < times; ++i) all += record;
    return all;
}

// 450 records of 10 spaces, 4500 bytes.
const QByteArray kBlankNames = repeated(QByteArray(10, ' '), 450);
// "调度" in GBK, padded to a record.
const QByteArray kGbkName = QByteArray::fromHex("B5F7B6C8") + QByteArray(6, ' ');
// Keyboard 3, port 1, ring 5, an unused record, then three numbering digits as 16-bit integers.
const QByteArray kSettings = QByteArray(" 3        ") + QByteArray(" 1        ") +
                             QByteArray(" 5        ") + QByteArray(10, ' ') + QByteArray(30, '\0');

class DataFileCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DataFileCheck, TellsDamagedFromGoodAndWritesNothing) {
    const CheckCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    if (c.contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*c.contents);
    }
    // The starting value never reaches the comparison, as the switch has a branch for each
    // enumerator.
    FileCheck got = FileCheck::Fine;
    switch (c.which) {
        case Which::Names:
            got = store::checkNameFile(path);
            break;
        case Which::Settings:
            got = store::checkSettingsFile(path);
            break;
        case Which::Install:
            got = store::checkInstallSettings(path);
            break;
    }
    EXPECT_EQ(got, c.expected);
    if (c.contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), *c.contents);
    } else {
        // Opening for writing would have created the file, so its absence shows the check did not
        // do that.
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Names are 10-byte records: 4502 bytes is a torn file, while the case that is not GBK keeps whole
// records and fails on B5 followed by a space, which is no valid pair. Full settings are 70 bytes.
// The numbering values start at bytes 40, 50 and 60 and take two bytes each, so a file may also
// stop right after one, at 42 or 62. A length of 63 is one byte past a value, 25 is inside the
// third record, and 80 is a record too many.
INSTANTIATE_TEST_SUITE_P(
    Files, DataFileCheck,
    ::testing::Values(
        CheckCase{"NamesMissing", Which::Names, std::nullopt, FileCheck::Missing},
        CheckCase{"NamesBlank", Which::Names, kBlankNames, FileCheck::Fine},
        CheckCase{"NamesWithChinese", Which::Names, kGbkName + kBlankNames, FileCheck::Fine},
        CheckCase{"NamesEmpty", Which::Names, QByteArray(), FileCheck::Fine},
        CheckCase{"NamesTornRecord", Which::Names, kBlankNames + "ab", FileCheck::Damaged},
        CheckCase{"NamesNotGbk", Which::Names,
                  QByteArray::fromHex("B520202020202020B520") + kBlankNames, FileCheck::Damaged},
        CheckCase{"SettingsMissing", Which::Settings, std::nullopt, FileCheck::Missing},
        CheckCase{"SettingsAsWritten", Which::Settings, kSettings, FileCheck::Fine},
        CheckCase{"SettingsFirstRecordsOnly", Which::Settings, kSettings.left(30), FileCheck::Fine},
        CheckCase{"SettingsTooLong", Which::Settings, kSettings + QByteArray(10, ' '),
                  FileCheck::Damaged},
        CheckCase{"SettingsTorn", Which::Settings, kSettings.left(25), FileCheck::Damaged},
        // After a read of the switch on a fresh data directory: NUL-filled records 1 to 4, the
        // numbering values as 16-bit integers, the last ending at byte 62.
        CheckCase{"SettingsAfterFirstRead", Which::Settings,
                  QByteArray(40, '\0') + QByteArray::fromHex("0000") + QByteArray(8, '\0') +
                      QByteArray::fromHex("0800") + QByteArray(8, '\0') +
                      QByteArray::fromHex("0A00"),
                  FileCheck::Fine},
        CheckCase{"SettingsChosenThenRead", Which::Settings, kSettings.left(62), FileCheck::Fine},
        // A disk that filled between two numbering values.
        CheckCase{"SettingsStoppedAfterOneValue", Which::Settings, kSettings.left(42),
                  FileCheck::Fine},
        CheckCase{"SettingsPastAValue", Which::Settings, kSettings.left(63), FileCheck::Damaged},
        CheckCase{"SettingsEmpty", Which::Settings, QByteArray(), FileCheck::Fine},
        CheckCase{"SettingsLetters", Which::Settings, "keyboard  " + kSettings.mid(10),
                  FileCheck::Damaged},
        CheckCase{"InstallMissing", Which::Install, std::nullopt, FileCheck::Missing},
        CheckCase{"InstallGood", Which::Install,
                  QByteArray("; comment\n[serial]\nport1=/dev/ttyUSB0\n\n[install]\nbanner=调度\n"),
                  FileCheck::Fine},
        CheckCase{"InstallBinary", Which::Install, QByteArray::fromHex("7F454C460201010000"),
                  FileCheck::Damaged},
        CheckCase{"InstallNotUtf8", Which::Install, QByteArray("[install]\nbanner=\xB5\xF7\n"),
                  FileCheck::Damaged},
        CheckCase{"InstallProse", Which::Install,
                  QByteArray("this is not a settings file\nat all\n"), FileCheck::Damaged}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
