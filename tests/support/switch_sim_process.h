// The switch simulator as a child process: started with the test's options, the console's end of
// its line taken from its first line, commands written to its input and its log kept line by line.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <string>

#include "support/run_until.h"

#ifndef SWITCH_SIM_PATH
#error "the test's CMakeLists passes the simulator's path as SWITCH_SIM_PATH"
#endif

namespace testing_support {

class SwitchSimProcess {
  public:
    // tick runs between looks at the log, standing in for the console's own timers while a test
    // waits; it may be empty.
    explicit SwitchSimProcess(std::function<void()> tick = {}) : tick_(std::move(tick)) {
        process_.setProgram(QStringLiteral(SWITCH_SIM_PATH));
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { take(process_.readAllStandardOutput()); });
    }
    ~SwitchSimProcess() { stop(); }
    SwitchSimProcess(const SwitchSimProcess&) = delete;
    SwitchSimProcess& operator=(const SwitchSimProcess&) = delete;

    // Starts the simulator and waits until it names the console's end of the line. On false,
    // failure() says why.
    bool start(const QStringList& options, int deadlineMs = 15000) {
        process_.setArguments(options);
        process_.start();
        if (!process_.waitForStarted(5000)) {
            failure_ = QStringLiteral("simulator did not start: ") + process_.errorString();
            return false;
        }
        if (!waitUntil([this] { return !lines_.isEmpty(); }, deadlineMs)) {
            failure_ = QStringLiteral("simulator said nothing");
            return false;
        }
        const QString first = QString::fromUtf8(lines_.first());
        if (first.startsWith(kRoomSide)) return takeRoomSides(deadlineMs);
        if (!first.startsWith(kConsoleSide)) {
            failure_ = first;
            return false;
        }
        consoleSide_ = first.mid(kConsoleSide.size());
        taken_ = 1;
        return true;
    }
    // In a room (--consoles N), the console side of keyboard 1..N; empty for any other.
    QString consoleSideOf(int keyboard) const { return roomSides_.value(keyboard); }
    // The serial device the console opens to reach the simulator.
    const QString& consoleSide() const { return consoleSide_; }
    std::string failure() const { return failure_.toStdString(); }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        process_.kill();
        process_.waitForFinished(5000);
    }

    // Writes one command without waiting for its answer.
    void write(const QByteArray& line) { process_.write(line + '\n'); }
    // Writes one command and waits for the simulator's "ok", which it prints once the command's
    // frames are on the line. Later calls of waitForLine() start after that "ok".
    bool command(const QByteArray& line, int deadlineMs = 15000) {
        const int oks = count("ok");
        write(line);
        if (!waitUntil([&] { return count("ok") > oks; }, deadlineMs)) return false;
        // Skip past this command's "ok", the (oks + 1)th in the log.
        int seen = 0;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            if (lines_[i] == "ok" && ++seen > oks) {
                taken_ = std::max(taken_, i + 1);
                break;
            }
        }
        return true;
    }

    bool logged(const QByteArray& line) const { return counts_.contains(line); }
    int count(const QByteArray& line) const { return counts_.value(line); }
    bool waitLogged(const QByteArray& line, int deadlineMs = 15000) {
        return waitUntil([&] { return logged(line); }, deadlineMs);
    }
    // The next log line not yet taken that starts with prefix; empty when none comes in time.
    QString waitForLine(const QString& prefix, int deadlineMs = 5000) {
        QString found;
        waitUntil(
            [&] {
                while (taken_ < lines_.size()) {
                    const QString line = QString::fromUtf8(lines_[taken_++]);
                    if (line.startsWith(prefix)) {
                        found = line;
                        return true;
                    }
                }
                return false;
            },
            deadlineMs);
        return found;
    }

    // Runs the event loop and the tick until done() holds or the deadline passes.
    bool waitUntil(const std::function<bool()>& done, int deadlineMs = 15000) {
        if (done()) return true;
        return runSteps(
            [&] {
                if (tick_) tick_();
                return done();
            },
            deadlineMs);
    }

  private:
    inline static const QString kConsoleSide = QStringLiteral("console-side: ");
    inline static const QString kRoomSide = QStringLiteral("console-side@");

    // "console-side@K: PATH" lines, one per console, before anything else.
    bool takeRoomSides(int deadlineMs) {
        waitUntil([this] { return lines_.size() >= 2; }, deadlineMs);
        qsizetype i = 0;
        for (; i < lines_.size(); ++i) {
            const QString line = QString::fromUtf8(lines_[i]);
            if (!line.startsWith(kRoomSide)) break;
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            roomSides_.insert(line.mid(kRoomSide.size(), colon - kRoomSide.size()).toInt(),
                              line.mid(colon + 2));
        }
        taken_ = i;
        consoleSide_ = roomSides_.value(1);
        return !roomSides_.isEmpty();
    }

    void take(const QByteArray& bytes) {
        pending_ += bytes;
        for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
            const QByteArray line = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            lines_.push_back(line);
            ++counts_[line];
        }
    }

    std::function<void()> tick_;
    QProcess process_;
    QByteArray pending_;
    QList<QByteArray> lines_;
    QHash<QByteArray, int> counts_;
    qsizetype taken_ = 0;  // lines already looked at by waitForLine() or command()
    QString consoleSide_;
    QHash<int, QString> roomSides_;
    QString failure_;
};

}  // namespace testing_support
