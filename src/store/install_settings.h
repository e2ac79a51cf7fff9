// console.ini: installation settings beside the data files (serial devices, banner, picture, access
// hashes, printer).
#pragma once

#include <QString>
#include <QStringList>

namespace store {

// A key of an INI file read as the text a person wrote after "=": QSettings reads an unquoted
// value holding a comma as a list, which would lose a url's second host or a name's comma.
// `key` is "section/name"; `fallback` when the key is missing.
QString iniText(const QString& iniPath, const QString& key, const QString& fallback = {});
// The keys of one section, as QSettings reads them.
QStringList iniKeys(const QString& iniPath, const QString& section);
// Sets keys of one section by changing only their lines (added at the section's end, the section
// at the file's end when missing): comments, order and every other value stay as written, which
// QSettings would rewrite (a url's comma list among them). The file is replaced whole, with its
// permissions, or left as it was. Refuses a value QSettings would not read back as written.
bool setIniValues(const QString& iniPath, const QString& section,
                  const QList<QPair<QString, QString>>& values);

class InstallSettings {
  public:
    explicit InstallSettings(const QString& dataDir);

    // Device path of serial port 1..8; /dev/ttyS0../dev/ttyS7 unless set.
    QString serialDevice(int portNo) const;
    QString banner() const;
    QString statusPicture() const;
    // Salted hashes of the two service codes; empty when not configured.
    QString identServiceCodeHash() const;
    QString zoneServiceCodeHash() const;
    bool setServiceCodeHash(const QString& key, const QString& hash);
    // A PDF file that print-outs go to instead of the default printer; empty when not set.
    QString printerPdf() const;
    // Seconds a call may wait on the call display before its line and key blink ([attention]
    // waitSeconds); the default for a missing, non-numeric or out-of-range value.
    int attentionWaitSeconds() const;
    static constexpr int kDefaultWaitSeconds = 20;
    // [display] scheme and textSize as written; what they mean is the display's business.
    QString displayScheme() const;
    QString displayTextSize() const;
    bool setDisplay(const QString& scheme, int textSize);
    static constexpr int kMaxWaitSeconds = 3600;

    QString path() const { return path_; }
    static inline const QString kDefaultBanner = QStringLiteral("调度控制台");

  private:
    QString value(const QString& key, const QString& fallback = {}) const;
    QString path_;
};

}  // namespace store
