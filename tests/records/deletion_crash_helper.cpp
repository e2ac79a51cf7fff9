// Runs one month deletion in a data directory and kills itself with SIGKILL just before file
// operation number N (counted from 1), or halfway through writing huadan.tmp when N is that write
// and the third argument is "partial". Exits 0 when the deletion ends first, 2 when it fails.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <csignal>
#include <cstdlib>

#include "records/month_deletion.h"

namespace {

class KillingOps final : public records::DeletionFileOps {
  public:
    KillingOps(int killAt, bool partial) : killAt_(killAt), partial_(partial) {}

    bool exists(const QString& p) override { return step() && real_.exists(p); }
    bool remove(const QString& p) override { return step() && real_.remove(p); }
    bool writeDurably(const QString& p, const QByteArray& b) override {
        if (partial_ && count_ + 1 == killAt_) {
            real_.writeDurably(p, b.left(b.size() / 2));
            std::raise(SIGKILL);
        }
        return step() && real_.writeDurably(p, b);
    }
    bool keepBackup(const QString& f, const QString& b) override {
        return step() && real_.keepBackup(f, b);
    }
    bool replace(const QString& f, const QString& t) override {
        return step() && real_.replace(f, t);
    }
    bool syncDirectory(const QString& d) override { return step() && real_.syncDirectory(d); }

  private:
    bool step() {
        if (++count_ == killAt_) std::raise(SIGKILL);
        return true;
    }
    records::PosixDeletionFileOps real_;
    int killAt_;
    bool partial_;
    int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 64;
    store::CallRecordFile file(QString::fromLocal8Bit(argv[1]));
    if (file.open() != store::StoreStatus::Ok) return 3;
    KillingOps ops(std::atoi(argv[2]), argc > 3 && QByteArray(argv[3]) == "partial");
    return records::deleteMonth(file, QStringLiteral("2017"), QStringLiteral("7"), ops).done() ? 0
                                                                                               : 2;
}
