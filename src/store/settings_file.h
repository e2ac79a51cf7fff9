// jianhao.dat: the console's own settings in seven 10-byte records, opened for each read or write.
#pragma once

#include <QString>

#include "record_file.h"

namespace store {

struct ConsoleSettings {
    int keyboardNo = 1;
    int commPortNo = 1;
    int ringNo = 1;
    int tenThousandsDigit = 0;
    int thousandsDigit = 0;
    int hundredsDigit = 0;
};

class SettingsFile {
  public:
    static constexpr int kRecordLength = 10;
    enum Record {
        KeyboardNo = 1,
        CommPort = 2,
        RingNo = 3,
        TenThousands = 5,
        Thousands = 6,
        Hundreds = 7
    };

    explicit SettingsFile(const QString& dataDir);

    // Settings as stored; a missing file or a number of 0 gives 1 for keyboard, port and ring.
    ConsoleSettings load() const;
    // Stores a number as text with one leading space (" 3" and spaces).
    StoreStatus writeNumber(Record record, int value);
    // Stores the raw numbering digit codes as 16-bit integers in records 5 to 7.
    StoreStatus writeNumberingDigits(int tenThousands, int thousands, int hundreds);

    // The leading decimal number of a text field, skipping leading spaces; 0 when there is none.
    static int leadingNumber(const QByteArray& field);
    const QString& path() const { return path_; }

  private:
    StoreStatus writeRecords(std::initializer_list<std::pair<int, QByteArray>> records);
    QString path_;
};

}  // namespace store
