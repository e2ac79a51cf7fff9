// The two service codes of the installation, kept in console.ini only as salted slow hashes.
#pragma once

#include <QString>
#include <QTextStream>

#include "store/install_settings.h"

namespace management {

enum class ServiceCode { Ident, Zone };

// Iterations for new hashes: one check hashes the entry once per code, and both hashes together
// stay far below what a click on the user-interface thread may cost (see bench/management).
constexpr int kServiceCodeIterations = 60000;
// Stored counts above this are refused, so a damaged console.ini cannot stall the screen.
constexpr int kMaxServiceCodeIterations = 1000000;
constexpr int kServiceCodeDigits = 11;

// The console.ini key of a code, "identServiceCode" or "zoneServiceCode".
QString serviceCodeKey(ServiceCode code);
// Exactly eleven decimal digits.
bool isServiceCodeText(const QString& text);

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>" with a fresh random salt; empty when
// the system cannot supply random bytes.
QString hashServiceCode(const QString& code, int iterations = kServiceCodeIterations);
// Whether the entry hashes to the stored value. Costs one full hash whatever is stored (an empty
// or malformed value matches nothing but still costs the hash) and compares in constant time.
bool serviceCodeMatches(const QString& entry, const QString& stored);

// dispatch-console --set-service-code ident|zone: reads the code from standard input, stores its
// hash and returns the process exit code.
int runSetServiceCode(store::InstallSettings& install, const QString& which, QTextStream& in,
                      QTextStream& err);

}  // namespace management
