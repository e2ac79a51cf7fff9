// tamsor.dat: one 10-byte GBK name per port, record n holding port n-1.
#pragma once

#include <QString>
#include <QStringList>

#include "record_file.h"

namespace store {

class NameFile {
  public:
    static constexpr int kRecordLength = 10;
    static constexpr int kCreatedRecords = 450;
    static constexpr int kMaxCharacters = 5;

    explicit NameFile(const QString& dataDir);

    // Opens the file, creating it with 450 blank records when missing.
    StoreStatus open();
    // The port's name without surrounding spaces; blank past the end of the file.
    QString name(int port) const;
    // The names of count ports from firstPort on, as name() gives each, read in one go.
    QStringList names(int firstPort, int count) const;
    // Stores the first five characters, padded with spaces. The caller has checked that the name
    // can be coded; on failure the old record stays as it was.
    StoreStatus writeName(int port, const QString& name);
    // The record as it would be stored.
    static QByteArray record(const QString& name);

    // Counts record reads, so that screens can be checked for reading only what they need.
    int readCount() const { return readCount_; }
    RecordFile& file() { return file_; }

  private:
    RecordFile file_;
    mutable int readCount_ = 0;
};

}  // namespace store
