// Checks that the data files are what the console expects, without changing them: a damaged file
// is used as far as it goes and reported, never repaired behind the user's back.
#pragma once

#include <QString>

namespace store {

enum class FileCheck { Fine, Missing, Damaged };

// tamsor.dat: whole 10-byte records, every record readable as GBK.
FileCheck checkNameFile(const QString& path);
// jianhao.dat: whole 10-byte records, at most seven, the three number records holding a number.
FileCheck checkSettingsFile(const QString& path);
// console.ini: UTF-8 text of sections, keys with values, comments and blank lines.
FileCheck checkInstallSettings(const QString& path);

}  // namespace store
