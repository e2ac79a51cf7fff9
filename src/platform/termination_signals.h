// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, Ctrl+C in a terminal) turned into a Qt signal
// on the thread that made the watcher, so that the console can end in order.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <array>
#include <csignal>
#include <memory>

namespace platform {

class TerminationSignals final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::array<int, 3> kWatched = {SIGTERM, SIGHUP, SIGINT};

    // Installs the handlers; only one watcher may exist at a time.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Restores the default actions.
    ~TerminationSignals() override;

    // False when the handlers could not be installed (the signals then end the program at once).
    bool installed() const { return notifier_ != nullptr; }

  signals:
    void received(int signalNumber);

  private:
    void drain();

    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform
