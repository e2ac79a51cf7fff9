// Checks that the data files are what the console expects, without changing them: a damaged file
// is used as far as it goes and reported, never repaired behind the user's back.
#pragma once

#include <QByteArray>
#include <QString>

namespace store {

enum class FileCheck { Fine, Missing, Damaged };

// tamsor.dat: whole 10-byte records, every record readable as GBK.
FileCheck checkNameFile(const QString& path);
// jianhao.dat: any form the console itself writes (see settingsBytesAsWritten).
FileCheck checkSettingsFile(const QString& path);
// Whether the bytes are a tamsor.dat of whole records.
bool nameBytesAsWritten(const QByteArray& bytes);
// Whether the bytes are a jianhao.dat the console could have written: whole 10-byte records up
// to seven, or ending two bytes into record 5, 6 or 7 (a 16-bit numbering value written on a
// shorter file, the 62-byte form after a read of the switch); records 1 to 3 blank, NUL-filled
// (the gap left when a later record was written first) or a number between blanks. The start
// check and the restore of a backup both ask this, so they never disagree.
bool settingsBytesAsWritten(const QByteArray& bytes);
// The length part of the same rule, for a file not yet read.
bool settingsSizeAsWritten(qint64 size);

// console.ini: UTF-8 text of sections, keys with values, comments and blank lines.
FileCheck checkInstallSettings(const QString& path);

}  // namespace store
