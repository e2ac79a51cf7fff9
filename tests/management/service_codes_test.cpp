// Service-code hashes in console.ini, their provisioning from standard input, and the access rule.
#include <gtest/gtest.h>

#include "link/switch_state.h"

#include <QFile>
#include <QTemporaryDir>

#include "management/access_check.h"
#include "management/service_codes.h"

namespace management {
namespace {

constexpr int kFastIterations = 1000;  // production strength is not what these tests are about
// Eleven digits is the length that provisioning accepts. Both codes have it, so checkAccess has to
// tell them apart by hash and not by length.
const QString kIdentCode = QStringLiteral("12345678901");
const QString kZoneCode = QStringLiteral("98765432109");

TEST(HashServiceCode, StoresSchemeIterationsSaltAndHashButNotTheCode) {
    const QString stored = hashServiceCode(kIdentCode, kFastIterations);
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The indexed reads below need all four fields, so a wrong count stops the test.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1].toInt(), kFastIterations);
    // The salt is 16 bytes and the hash 32, the output size of SHA-256. Both are stored as base64,
    // whose alphabet has no "$", so splitting on it is unambiguous.
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_FALSE(stored.contains(kIdentCode));
    // Hashing the same code again gives another text, so stored values cannot be compared as
    // strings; a match has to be computed with the stored salt.
    EXPECT_NE(stored, hashServiceCode(kIdentCode, kFastIterations))
        << "each hash gets its own salt";
}

// Near misses: the last digit changed, one digit short, and no entry at all.
TEST(ServiceCodeMatches, OnlyTheHashedCodeMatches) {
    const QString stored = hashServiceCode(kIdentCode, kFastIterations);
    EXPECT_TRUE(serviceCodeMatches(kIdentCode, stored));
    EXPECT_FALSE(serviceCodeMatches(QStringLiteral("12345678900"), stored));
    EXPECT_FALSE(serviceCodeMatches(QStringLiteral("1234567890"), stored));
    EXPECT_FALSE(serviceCodeMatches(QString(), stored));
}

TEST(ServiceCodeMatches, EmptyOrDamagedValuesMatchNothing) {
    // Cases are built from a valid hash, so most of them spoil a single field and leave the others
    // good.
    const QStringList parts = hashServiceCode(kIdentCode, kFastIterations).split(QLatin1Char('$'));
    const struct {
        const char* name;
        QString stored;
    } cases[] = {
        {"not configured", QString()},
        {"other scheme", QStringList{"md5", parts[1], parts[2], parts[3]}.join('$')},
        {"iterations not a number", QStringList{parts[0], "many", parts[2], parts[3]}.join('$')},
        {"zero iterations", QStringList{parts[0], "0", parts[2], parts[3]}.join('$')},
        {"iterations beyond the cap",
         QStringList{parts[0], "5000000", parts[2], parts[3]}.join('$')},
        {"salt not base64", QStringList{parts[0], parts[1], "***", parts[3]}.join('$')},
        {"short hash", QStringList{parts[0], parts[1], parts[2], "AAAA"}.join('$')},
        {"missing field", QStringList{parts[0], parts[1], parts[3]}.join('$')},
        {"the code in clear", kIdentCode},
    };
    // The correct code is tried against every damaged value. Refusing is the required answer, with
    // no fallback that compares the entry with clear text. A count beyond the cap is refused as
    // well, which limits how much work a value in the file can demand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(serviceCodeMatches(kIdentCode, c.stored));
    }
}

// The password is three numbers, each typed as two digits: "071523" matches {7, 15, 23}.
struct AccessCase {
    const char* name;
    const char* entry;
    std::array<int, 3> password;
    AccessOutcome expected;
};
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

class CheckAccess : public ::testing::TestWithParam<AccessCase> {
  protected:
    // Hashing is slow by design, so the two codes are hashed once for the suite and shared by all
    // the cases, which only read them.
    static void SetUpTestSuite() {
        codes_ = {hashServiceCode(kIdentCode, kFastIterations),
                  hashServiceCode(kZoneCode, kFastIterations)};
    }
    static inline ServiceCodeHashes codes_;
};

TEST_P(CheckAccess, OpensTheDoorTheEntryBelongsTo) {
    const AccessCase& c = GetParam();
    EXPECT_EQ(checkAccess(QString::fromUtf8(c.entry), c.password, codes_), c.expected);
}

// Six characters are compared with the switch password and eleven with the service codes. A part
// of -1 cannot be typed as two digits, so it matches nothing, and the password of an unreported
// switch must not open for "000000". "密码错误12" is six characters long, so its length alone does not
// rule it out. The empty entry meets {0, 0, 0} to show that missing digits are not read as zeros.
INSTANTIATE_TEST_SUITE_P(
    Entries, CheckAccess,
    ::testing::Values(
        AccessCase{"SwitchPassword", "071523", {7, 15, 23}, AccessOutcome::SettingsHub},
        AccessCase{"PasswordOfLeadingZeros", "000102", {0, 1, 2}, AccessOutcome::SettingsHub},
        AccessCase{"FiveDigits", "07152", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"SevenDigits", "0715230", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"TwoOfThreePairs", "071524", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"FirstPairWrong", "081523", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"UntypeablePart", "079923", {7, -1, 23}, AccessOutcome::Refused},
        AccessCase{"BeforeTheSwitchReportedItsPassword", "000000", switchlink::SystemInfo{}.switchPassword,
                   AccessOutcome::Refused},
        AccessCase{"IdentCode", "12345678901", {7, 15, 23}, AccessOutcome::IdentPanel},
        AccessCase{"ZoneCode", "98765432109", {7, 15, 23}, AccessOutcome::ZoneEditor},
        AccessCase{"ElevenOtherDigits", "12345678902", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"Text", "密码错误12", {7, 15, 23}, AccessOutcome::Refused},
        AccessCase{"Empty", "", {0, 0, 0}, AccessOutcome::Refused}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckAccessCodes, UnsetCodesMatchNothingAndSixDigitsNeverTryThem) {
    // Both hashes are empty here, as in an installation where no code has been set.
    EXPECT_EQ(checkAccess(kIdentCode, {1, 2, 3}, {}), AccessOutcome::Refused);
    EXPECT_EQ(checkAccess(kZoneCode, {1, 2, 3}, {}), AccessOutcome::Refused);
    // A hand-made six-digit code is never tried: six digits are the switch password's alone.
    const ServiceCodeHashes sixDigitCode{hashServiceCode(QStringLiteral("123456"), kFastIterations),
                                         {}};
    EXPECT_EQ(checkAccess(QStringLiteral("123456"), {1, 2, 3}, sixDigitCode),
              AccessOutcome::Refused);
}

class SetServiceCode : public ::testing::Test {
  protected:
    // QTextStream needs a pointer to a string it may change, hence the copy of the input. Messages
    // collect in errors across calls, so a test that looks at them per run has to clear it first.
    // The result is an exit code, with 0 for success.
    int run(const QString& which, const QString& input) {
        QString inputText = input;
        QTextStream in(&inputText);
        QTextStream err(&errors);
        return runSetServiceCode(install, which, in, err);
    }
    // Reads the raw file past the settings class, so a code in clear would be found under whatever
    // key it was written.
    QByteArray iniBytes() const {
        QFile file(install.path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must stay above install, which is built from its path: members are initialised in
    // declaration order and destroyed in reverse.
    QTemporaryDir dir;
    store::InstallSettings install{dir.path()};
    QString errors;
};

TEST_F(SetServiceCode, StoresAHashThatTheAccessCheckAccepts) {
    ASSERT_EQ(run(QStringLiteral("ident"), kIdentCode + QLatin1Char('\n')), 0)
        << errors.toStdString();
    ASSERT_EQ(run(QStringLiteral("zone"), kZoneCode + QLatin1Char('\n')), 0)
        << errors.toStdString();

    // The hashes are read back through install and passed to checkAccess, so this covers the way
    // from the typed line to an opened door.
    const ServiceCodeHashes codes{install.identServiceCodeHash(), install.zoneServiceCodeHash()};
    // Provisioning uses the full iteration count, unlike the quick hashes elsewhere in these
    // tests.
    EXPECT_TRUE(
        codes.ident.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(kServiceCodeIterations)));
    // The switch password plays no part here, since an eleven-digit entry is checked against the
    // codes.
    EXPECT_EQ(checkAccess(kIdentCode, {1, 2, 3}, codes), AccessOutcome::IdentPanel);
    EXPECT_EQ(checkAccess(kZoneCode, {1, 2, 3}, codes), AccessOutcome::ZoneEditor);
    EXPECT_FALSE(iniBytes().contains(kIdentCode.toLatin1()));
    EXPECT_FALSE(iniBytes().contains(kZoneCode.toLatin1()));
}

TEST_F(SetServiceCode, RefusesBadInputAndWritesNothing) {
    // The inputs are one digit too short, one too long, ending in a letter, all letters, missing,
    // and split by a space. The last row has a good code but an unknown name, so the name is
    // checked too.
    const struct {
        const char* which;
        const char* input;
    } cases[] = {{"ident", "1234567890\n"},
                 {"ident", "123456789012\n"},
                 {"zone", "1234567890a\n"},
                 {"zone", "abcdefghijk\n"},
                 {"ident", ""},
                 {"ident", "12345 678901\n"},
                 {"both", "12345678901\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.which) + " <- " + c.input);
        // Without this, a message from an earlier row would satisfy the check below.
        errors.clear();
        EXPECT_NE(run(QString::fromLatin1(c.which), QString::fromLatin1(c.input)), 0);
        EXPECT_FALSE(errors.isEmpty());
        EXPECT_TRUE(install.identServiceCodeHash().isEmpty());
        EXPECT_TRUE(install.zoneServiceCodeHash().isEmpty());
    }
    // Stronger than empty hashes: a refused run must not even create the file.
    EXPECT_FALSE(QFile::exists(install.path()));
}

}  // namespace
}  // namespace management
