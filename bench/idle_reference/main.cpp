// A bare Qt program with the idle load a console cannot avoid: a 1024x768 window of 80 styled
// buttons with Chinese captions (so the same CJK fonts are loaded), three idle timers (50, 100, 500
// ms) and a serial port taking the switch's heartbeat. The yardstick for the console's idle cost.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class FirstFrameReport final : public QObject {
  public:
    explicit FirstFrameReport(const QElapsedTimer& sinceStart) : sinceStart_(sinceStart) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() != QEvent::Expose || !window || !window->isExposed()) return false;
        window->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            const long long cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL +
                                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
            std::fprintf(stderr, "ready %lld cpu %lld\n",
                         static_cast<long long>(sinceStart_.elapsed()), cpuMs);
            std::fflush(stderr);
        });
        return false;
    }

  private:
    QElapsedTimer sinceStart_;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: idle-reference SERIAL_DEVICE\n");
        return 2;
    }
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"));
    QWidget window;
    window.resize(1024, 768);
    window.setStyleSheet(QStringLiteral("QWidget{background-color:#0F5A9F;}"));
    for (int k = 0; k < 80; ++k) {
        auto* key = new QPushButton(QStringLiteral("分机%1").arg(k), &window);
        key->setFont(QFont(QStringLiteral("宋体"), 10, k % 2 == 0 ? QFont::Bold : QFont::Normal));
        key->setGeometry(41 + (k % 8) * 98, 56 + (k / 8) * 49, 93, 41);
        key->setStyleSheet(
            QStringLiteral("QPushButton{background-color:#9FADBD; border:2px outset #808080;}"));
    }
    QTimer fast, middle, slow;
    for (auto [timer, ms] :
         {std::pair{&fast, 50}, std::pair{&middle, 100}, std::pair{&slow, 500}}) {
        QObject::connect(timer, &QTimer::timeout, [] {});
        timer->start(ms);
    }
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(2400);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "idle-reference: cannot open %s\n", argv[1]);
        return 1;
    }
    QObject::connect(&port, &QSerialPort::readyRead, [&port] { port.readAll(); });
    window.show();
    // As the console does with CONSOLE_READY_REPORT=1: once the first frame has been drawn, which
    // the first expose of the window does before the event loop turns again.
    if (!qEnvironmentVariableIsEmpty("CONSOLE_READY_REPORT")) {
        auto* firstFrame = new FirstFrameReport(sinceStart);
        window.windowHandle()->installEventFilter(firstFrame);
    }
    return app.exec();
}
