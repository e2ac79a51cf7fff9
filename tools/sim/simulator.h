// The simulated switch at work: answers the console, sends heartbeats, runs scenarios and stdin
// commands.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "console_frame_reader.h"
#include "line_end.h"
#include "room.h"
#include "script.h"
#include "switch_model.h"

namespace switchsim {

struct SimOptions {
    LineOptions line;
    ModelOptions model;
    int keyboard = 1;  // of commands and scenarios not addressed to one keyboard
    int heartbeatMs = 1000;
    bool verbose = false;
    bool exitOnEof = false;
};

class Simulator : public QObject {
    Q_OBJECT
  public:
    // One line: the console on it hears every frame, whatever its keyboard number. Several lines
    // make a room: lines[i] is the console of keyboard i + 1, and a frame goes to the consoles
    // audienceOf() names.
    Simulator(std::vector<LineEnd*> lines, const SimOptions& options, QTextStream& out,
              QObject* parent = nullptr);

    // Queues the steps of one command; "ok" (or the error) is printed once they have run.
    void queueCommand(const QString& line);
    // Queues a scenario given on the command line ("flood 3" or "flood:3").
    bool queueScenario(const QString& request);
    void start();
    void readCommandsFrom(int fd);

  signals:
    void finished();

  private:
    // One console's end of the line and what it has sent so far.
    struct Console {
        LineEnd* line = nullptr;
        int keyboard = 1;
        ConsoleFrameReader reader;
        std::unique_ptr<QTimer> idleFlush;
    };

    void print(const QString& text);
    // "rx" for a single console, "rx@2" in a room.
    QString tag(const QString& word, const Console& console) const;
    void onReceived(Console& console, const QByteArray& bytes);
    void handlePiece(const Console& console, const ReadPiece& piece);
    void run();
    // Sends the frame to its audience; done runs once it is out on every line it went to.
    void sendFrame(const QByteArray& frame, int origin, std::function<void()> done = {});
    void onStdin();
    void endOfInput();

    std::vector<std::unique_ptr<Console>> consoles_;
    SimOptions options_;
    QTextStream& out_;
    SwitchModel model_;
    ScriptContext scriptContext_;
    QTimer heartbeat_;
    QTimer wait_;
    std::deque<Step> steps_;
    int outstanding_ = 0;
    bool running_ = false;
    bool waiting_ = false;
    std::unique_ptr<QSocketNotifier> stdin_;
    int stdinFd_ = -1;
    QByteArray stdinBuffer_;
};

}  // namespace switchsim
