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

#include "console_frame_reader.h"
#include "line_end.h"
#include "script.h"
#include "switch_model.h"

namespace switchsim {

struct SimOptions {
    LineOptions line;
    ModelOptions model;
    int keyboard = 1;
    int heartbeatMs = 1000;
    bool verbose = false;
    bool exitOnEof = false;
};

class Simulator : public QObject {
    Q_OBJECT
  public:
    Simulator(LineEnd& line, const SimOptions& options, QTextStream& out,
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
    void print(const QString& text);
    void onReceived(const QByteArray& bytes);
    void handlePiece(const ReadPiece& piece);
    void run();
    void sendFrame(const QByteArray& frame);
    void onStdin();
    void endOfInput();

    LineEnd& line_;
    SimOptions options_;
    QTextStream& out_;
    SwitchModel model_;
    ConsoleFrameReader reader_;
    ScriptContext scriptContext_;
    QTimer heartbeat_;
    QTimer idleFlush_;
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
