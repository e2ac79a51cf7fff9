// Latency from a state frame reaching the console's serial device to the key's colour changing on a
// real kb1, with the program's own timers (50 ms frame cut, 100 ms display tick). Prints median and
// 99th percentile over N frames (default 1000). Usage: bench_key_latency [N]
#include <QApplication>
#include <QDynamicPropertyChangeEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "keyboard/keyboard_screen.h"
#include "keyboard/keyboard_screens.h"
#include "keyboard/pty_console.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sends one state frame at a random phase of the timers, waits for the key to change colour,
// repeats.
class LatencyRun : public QObject {
  public:
    LatencyRun(testing_support::PtyPair& pty, QWidget* key, int frames)
        : pty_(pty), key_(key), frames_(frames) {
        key_->installEventFilter(this);
        latenciesMs_.reserve(frames);
    }

    void sendNext() {
        state_ = state_ == 0 ? 37 : 0;  // idle and conference colours in turn
        QByteArray frame = QByteArray::fromHex("F9000003");
        frame.append(char(state_)).append(char(0xFF));
        waiting_ = true;
        pty_.send(frame);
        sentAt_ = Clock::now();
    }

    const std::vector<double>& latencies() const { return latenciesMs_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == key_ && waiting_ && event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "backColour") {
            waiting_ = false;
            latenciesMs_.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt_).count());
            if (static_cast<int>(latenciesMs_.size()) == frames_) {
                QCoreApplication::quit();
            } else {
                QTimer::singleShot(std::uniform_int_distribution<int>(0, 99)(rng_), this,
                                   [this] { sendNext(); });
            }
        }
        return false;
    }

  private:
    testing_support::PtyPair& pty_;
    QWidget* key_;
    int frames_;
    int state_ = 0;
    bool waiting_ = false;
    Clock::time_point sentAt_;
    std::vector<double> latenciesMs_;
    std::mt19937 rng_{20240101};
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * (values.size() - 1) + 0.5);
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    testing_support::PtyPair pty;
    keyboard_testing::PtyConsole console(pty.slavePath());
    if (!pty.isValid() || !console.opened) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    keyboard::registerScreens(console.screens, console.context);
    QWidget* kb = console.screens.showScreen(shell::Screen::Keyboard);
    QWidget* key = kb->findChild<QPushButton*>(QStringLiteral("Command1_3"));

    QTimer cutTimer;  // the main window's 50 ms frame cut
    cutTimer.setInterval(switchlink::FrameLink::kCutIntervalMs);
    cutTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&cutTimer, &QTimer::timeout, &console.link, [&] { console.link.tick(); });
    cutTimer.start();

    LatencyRun run(pty, key, frames);
    QTimer::singleShot(200, &run, [&] { run.sendNext(); });
    app.exec();

    const std::vector<double>& ms = run.latencies();
    const double worst = *std::max_element(ms.begin(), ms.end());
    const int over =
        static_cast<int>(std::count_if(ms.begin(), ms.end(), [](double v) { return v > 150.0; }));
    std::printf(
        "frames %zu  median %.1f ms  p99 %.1f ms  max %.1f ms  min %.1f ms  over 150 ms: %d\n",
        ms.size(), percentile(ms, 0.5), percentile(ms, 0.99), worst,
        *std::min_element(ms.begin(), ms.end()), over);
    return 0;
}
