/*
 * Derives PBKDF2-HMAC-SHA256 hashes of service codes, writes them as one line of text and checks
 * entries against such a line. hashServiceCode builds the text that parse takes apart, so a change
 * of format has to be made in both. A check uses the salt and iteration count found in the stored
 * text, so hashes made with another accepted count still match. runSetServiceCode is the storing
 * path, from the code's name to the settings.
 */
#include "service_codes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <optional>

namespace management {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

struct StoredHash {
    int iterations = kServiceCodeIterations;
    QByteArray salt;
    QByteArray hash;
    bool valid = false;
};

QByteArray pbkdf2(const QString& text, const QByteArray& salt, int iterations) {
    const QByteArray secret = text.toUtf8();
    QByteArray out(kHashBytes, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     kHashBytes, reinterpret_cast<unsigned char*>(out.data()));
    // An empty array stands for a failed derivation; callers detect it through isEmpty() or the
    // size.
    return ok == 1 ? out : QByteArray();
}

StoredHash parse(const QString& stored) {
    StoredHash result;
    const QStringList parts = stored.split(QLatin1Char('$'));
    // '$' is not in the base64 alphabet, so an intact text splits into exactly four parts. Each
    // early return leaves valid false and the default iteration count, which serviceCodeMatches
    // then uses.
    if (parts.size() != 4 || parts[0] != kScheme) return result;
    bool numeric = false;
    const int iterations = parts[1].toInt(&numeric);
    if (!numeric || iterations < 1 || iterations > kMaxServiceCodeIterations) return result;
    const auto decode = [](const QString& text) {
        return QByteArray::fromBase64Encoding(text.toLatin1(),
                                              QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode(parts[2]);
    const auto hash = decode(parts[3]);
    // The exact length matters because the comparison reads kHashBytes bytes from the stored hash.
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return result;
    result = {iterations, salt.decoded, hash.decoded, true};
    return result;
}

std::optional<ServiceCode> codeNamed(const QString& which) {
    if (which == QLatin1String("ident")) return ServiceCode::Ident;
    if (which == QLatin1String("zone")) return ServiceCode::Zone;
    return std::nullopt;
}

}  // namespace

QString serviceCodeKey(ServiceCode code) {
    return code == ServiceCode::Ident ? QStringLiteral("identServiceCode")
                                      : QStringLiteral("zoneServiceCode");
}

bool isServiceCodeText(const QString& text) {
    if (text.size() != kServiceCodeDigits) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString hashServiceCode(const QString& code, int iterations) {
    QByteArray salt(kSaltBytes, '\0');
    // Without random bytes no hash is made, since the salt would then be predictable.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1) return {};
    const QByteArray hash = pbkdf2(code, salt, iterations);
    if (hash.isEmpty()) return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(hash.toBase64()));
}

bool serviceCodeMatches(const QString& entry, const QString& stored) {
    StoredHash expected = parse(stored);
    if (!expected.valid) {
        // Same work as a real comparison, so the time does not tell whether a code is set.
        expected.salt = QByteArray(kSaltBytes, '\0');
        expected.hash = QByteArray(kHashBytes, '\0');
    }
    const QByteArray actual = pbkdf2(entry, expected.salt, expected.iterations);
    // The size test comes first: a failed derivation gives an empty array, which must not be read
    // for 32 bytes.
    const bool same = actual.size() == kHashBytes &&
                      CRYPTO_memcmp(actual.constData(), expected.hash.constData(), kHashBytes) == 0;
    // valid has the last word, so the filler bytes cannot count as a match, whatever the entry
    // hashes to.
    return expected.valid && same;
}

// Returns 2 for an unknown name, before any input is read, and 1 when the code is refused or
// cannot be hashed or written. Messages go to err, success included, and none repeats the entry.
// At end of input the line is empty and fails the digit check.
int runSetServiceCode(store::InstallSettings& install, const QString& which, QTextStream& in,
                      QTextStream& err) {
    const auto code = codeNamed(which);
    if (!code) {
        err << "--set-service-code needs \"ident\" or \"zone\", not \"" << which << "\"\n";
        return 2;
    }
    const QString entry = in.readLine().trimmed();
    if (!isServiceCodeText(entry)) {
        err << "a service code is exactly " << kServiceCodeDigits
            << " decimal digits; nothing was stored\n";
        return 1;
    }
    const QString hash = hashServiceCode(entry);
    if (hash.isEmpty()) {
        err << "no random salt could be made; nothing was stored\n";
        return 1;
    }
    if (!install.setServiceCodeHash(serviceCodeKey(*code), hash)) {
        err << "could not write " << install.path() << "\n";
        return 1;
    }
    err << serviceCodeKey(*code) << " stored in " << install.path() << "\n";
    return 0;
}

}  // namespace management
