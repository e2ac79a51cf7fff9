/*
 * Loads and stores the console settings in jianhao.dat, where records 1 to 3 hold numbers as text
 * and records 5 to 7 hold two-byte little-endian integers. load() gives the defaults when the file
 * is missing or cannot be opened. Both writers go through writeRecords(), which opens the file for
 * that call and stops at the first failure, leaving the records before it written.
 */
#include "settings_file.h"

#include <QDir>
#include <QtEndian>

namespace store {

namespace {

// A 16-bit value is written as its two bytes only; the rest of its record stays as the file has it.
QByteArray int16Bytes(int value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian<qint16>(static_cast<qint16>(value), bytes.data());
    return bytes;
}

int int16Of(const QByteArray& record) { return qFromLittleEndian<qint16>(record.constData()); }

}  // namespace

SettingsFile::SettingsFile(const QString& dataDir)
    : path_(QDir(dataDir).filePath(QStringLiteral("jianhao.dat"))) {}

int SettingsFile::leadingNumber(const QByteArray& field) {
    qsizetype i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    int value = 0;
    bool any = false;
    // The bound is tested before each digit, so the value ends at 999999 at most and cannot
    // overflow; digits after that are ignored.
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9' && value < 100000; ++i) {
        value = value * 10 + (field[i] - '0');
        any = true;
    }
    return any ? value : 0;
}

ConsoleSettings SettingsFile::load() const {
    ConsoleSettings settings;
    if (!QFile::exists(path_)) return settings;
    RecordFile file(path_, kRecordLength);
    if (file.open() != StoreStatus::Ok) return settings;
    auto atLeastOne = [](int v) { return v == 0 ? 1 : v; };
    settings.keyboardNo = atLeastOne(leadingNumber(file.read(KeyboardNo)));
    settings.commPortNo = atLeastOne(leadingNumber(file.read(CommPort)));
    settings.ringNo = atLeastOne(leadingNumber(file.read(RingNo)));
    // Blank records beyond the end read as 0, not as spaces.
    auto digit = [&](int n) {
        // A value counts once both its bytes exist, so record 5 needs a file of 42 bytes. Past the
        // end read() gives spaces, and two of those would decode as 8224.
        return file.size() >= (n - 1) * kRecordLength + 2 ? int16Of(file.read(n)) : 0;
    };
    settings.tenThousandsDigit = digit(TenThousands);
    settings.thousandsDigit = digit(Thousands);
    settings.hundredsDigit = digit(Hundreds);
    return settings;
}

StoreStatus SettingsFile::writeNumber(Record record, int value) {
    return writeRecords({{record, (QByteArray(" ") + QByteArray::number(value))}});
}

StoreStatus SettingsFile::writeNumberingDigits(int tenThousands, int thousands, int hundreds) {
    return writeRecords({{TenThousands, int16Bytes(tenThousands)},
                         {Thousands, int16Bytes(thousands)},
                         {Hundreds, int16Bytes(hundreds)}});
}

StoreStatus SettingsFile::writeRecords(std::initializer_list<std::pair<int, QByteArray>> records) {
    RecordFile file(path_, kRecordLength);
    if (const StoreStatus s = file.open(); s != StoreStatus::Ok) return s;
    for (const auto& [n, bytes] : records) {
        QByteArray record = bytes;
        // Text takes its whole record, which wipes longer old digits. Numbering values stay two
        // bytes long, so a file that ends with record 7 has 62 bytes.
        if (n < TenThousands) record = record.leftJustified(kRecordLength, ' ', true);
        if (const StoreStatus s = file.writeAt(n, record, '\0'); s != StoreStatus::Ok) return s;
    }
    return StoreStatus::Ok;
}

}  // namespace store
