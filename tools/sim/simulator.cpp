/*
 * Plays the switch for one or more consoles. Commands and scenarios are appended to steps_, and
 * run() takes them off in order; it is entered again from the wait timer, from new commands and
 * from the callback that tells that sent frames have gone out. Bytes from a console take another
 * path: its reader cuts them into pieces, the model answers whole frames, and those answers, like
 * heartbeats, go to the lines at once without passing through steps_. It runs on the Qt event
 * loop, so nothing here may block.
 */
#include "simulator.h"

#include <unistd.h>
#include <cerrno>
#include <memory>

namespace switchsim {

namespace {

constexpr int kIdleFlushMs = 100;
constexpr qsizetype kMaxCommandLine = 64 * 1024;

void append(std::deque<Step>& queue, const Steps& steps) {
    for (const Step& s : steps) queue.push_back(s);
}

Step printStep(const QString& text) {
    Step s;
    s.kind = Step::Kind::Print;
    s.text = text;
    return s;
}

}  // namespace

Simulator::Simulator(std::vector<LineEnd*> lines, const SimOptions& options, QTextStream& out,
                     QObject* parent)
    : QObject(parent), options_(options), out_(out), model_(options.model) {
    scriptContext_.keyboard = options.keyboard;
    scriptContext_.consoles = static_cast<int>(lines.size());
    // A byte takes ten bits on the line, so 2400 baud gives 240 bytes a second.
    scriptContext_.bytesPerSecond = options.line.baudRate / 10;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto console = std::make_unique<Console>();
        console->line = lines[i];
        // A lone console takes the keyboard from the options; with several, they are numbered by
        // position, so three lines get 1, 2 and 3.
        console->keyboard = lines.size() == 1 ? options.keyboard : static_cast<int>(i) + 1;
        console->idleFlush = std::make_unique<QTimer>();
        // The lambdas keep this plain pointer. It stays valid when the unique_ptr moves into
        // consoles_, since the Console itself does not move.
        Console* c = console.get();
        connect(c->line, &LineEnd::received, this,
                [this, c](const QByteArray& bytes) { onReceived(*c, bytes); });
        connect(c->line, &LineEnd::stalledBytesDropped, this, [this, c](int count) {
            print(tag(QStringLiteral("line not read"), *c) +
                  QStringLiteral(": dropped %1 unread bytes").arg(count));
        });
        if (options_.verbose)
            connect(c->line, &LineEnd::frameWritten, this, [this, c](const QByteArray& f) {
                print(tag(QStringLiteral("tx"), *c) + u' ' + hexLine(f));
            });
        c->idleFlush->setSingleShot(true);
        c->idleFlush->setInterval(kIdleFlushMs);
        connect(c->idleFlush.get(), &QTimer::timeout, this, [this, c] {
            for (const ReadPiece& p : c->reader.flushIdle()) handlePiece(*c, p);
        });
        consoles_.push_back(std::move(console));
    }
    heartbeat_.setInterval(options_.heartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this,
            [this] { sendFrame(heartbeatFrame(), kEveryConsole); });
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] {
        // Must be cleared first, or run() would return at once and the queue would stand still.
        waiting_ = false;
        run();
    });
}

void Simulator::start() {
    if (options_.heartbeatMs > 0) heartbeat_.start();
    run();
}

void Simulator::print(const QString& text) {
    out_ << text << '\n';
    // Flushed per line, so that a program reading the output through a pipe sees it without delay.
    out_.flush();
}

QString Simulator::tag(const QString& word, const Console& console) const {
    if (consoles_.size() == 1) return word;
    return word + u'@' + QString::number(console.keyboard);
}

void Simulator::sendFrame(const QByteArray& frame, int origin, std::function<void()> done) {
    // A lone console gets every frame, even one that names another keyboard.
    const int audience = consoles_.size() == 1 ? kEveryConsole : audienceOf(frame, origin);
    std::vector<LineEnd*> targets;
    for (const auto& c : consoles_)
        if (audience == kEveryConsole || audience == c->keyboard) targets.push_back(c->line);
    // done is still called, otherwise outstanding_ would never return to 0 and run() would stop
    // for good. It goes through the event loop so that it does not run inside the caller.
    if (targets.empty()) {
        // No console in the room has that keyboard: the frame goes nowhere, as on the switch.
        if (done) QTimer::singleShot(0, this, std::move(done));
        return;
    }
    if (!done) {
        for (LineEnd* line : targets) line->send(frame);
        return;
    }
    // The callback is copied for each line, so the copies share one count. With three targets,
    // done runs when the third has sent its frame.
    auto remaining = std::make_shared<std::size_t>(targets.size());
    auto whenAllOut = [remaining, done = std::move(done)] {
        if (--*remaining == 0) done();
    };
    for (LineEnd* line : targets) line->send(frame, whenAllOut);
}

void Simulator::onReceived(Console& console, const QByteArray& bytes) {
    for (const ReadPiece& p : console.reader.feed(bytes)) handlePiece(console, p);
    // start() restarts a running timer, so the 100 ms count from the latest bytes.
    if (console.reader.hasPending()) console.idleFlush->start();
}

void Simulator::handlePiece(const Console& console, const ReadPiece& piece) {
    switch (piece.kind) {
        case ReadPiece::Kind::Junk:
            print(tag(QStringLiteral("junk"), console) + u' ' + hexLine(piece.bytes));
            return;
        case ReadPiece::Kind::Broken:
            print(tag(QStringLiteral("broken"), console) + u' ' + hexLine(piece.bytes));
            return;
        case ReadPiece::Kind::Frame:
            break;
    }
    print(tag(QStringLiteral("rx"), console) + u' ' + hexLine(piece.bytes));
    const Answer answer = model_.handle(piece.bytes);
    if (options_.verbose && !answer.note.isEmpty())
        print(tag(QStringLiteral("note"), console) + u' ' + answer.note);
    // Sent without a callback, so answers are not counted in outstanding_ and do not hold up the
    // queue.
    for (const QByteArray& frame : answer.frames) sendFrame(frame, console.keyboard);
}

void Simulator::queueCommand(const QString& line) {
    const ParseResult parsed = parseCommand(line, scriptContext_);
    if (const auto* error = std::get_if<QString>(&parsed)) {
        steps_.push_back(printStep(QStringLiteral("error: ") + *error));
    } else {
        append(steps_, std::get<Steps>(parsed));
        // A Quit step clears the queue, so it is taken off and put back behind the "ok", which
        // would otherwise not be printed.
        const bool quits = !steps_.empty() && steps_.back().kind == Step::Kind::Quit;
        if (quits) steps_.pop_back();
        steps_.push_back(printStep(QStringLiteral("ok")));
        if (quits) {
            Step q;
            q.kind = Step::Kind::Quit;
            steps_.push_back(q);
        }
    }
    run();
}

// Accepts "flood:3" as well as "flood 3". The steps are only queued; start() or a later command
// sets them going.
bool Simulator::queueScenario(const QString& request) {
    QStringList words = QString(request).replace(u':', u' ').split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return false;
    const QString name = words.takeFirst();
    const ParseResult parsed = scenarioSteps(name, words, scriptContext_);
    if (const auto* error = std::get_if<QString>(&parsed)) {
        print(QStringLiteral("error: ") + *error);
        return false;
    }
    append(steps_, std::get<Steps>(parsed));
    return true;
}

// Sends run back to back; a pause, a printed line or the end waits until what was sent has gone
// out.
void Simulator::run() {
    // running_ keeps a call made from within the loop from starting a second one; waiting_ holds
    // the queue until the timer fires.
    if (running_ || waiting_) return;
    running_ = true;
    while (!steps_.empty()) {
        Step step = steps_.front();
        if (step.kind == Step::Kind::Send) {
            steps_.pop_front();
            // Counted before sending, so a callback that came at once could not take the count
            // below zero.
            ++outstanding_;
            sendFrame(step.build(model_), step.keyboard, [this] {
                --outstanding_;
                if (outstanding_ == 0) run();
            });
            continue;
        }
        // The step stays at the front. The callback of the last frame out calls run() again, which
        // then finds it there.
        if (outstanding_ > 0) break;
        steps_.pop_front();
        if (step.kind == Step::Kind::Print) {
            print(step.text);
        } else if (step.kind == Step::Kind::Wait) {
            waiting_ = true;
            wait_.start(step.ms);
            break;
        } else if (step.kind == Step::Kind::RepeatDemo) {
            ScriptContext sameKeyboard = scriptContext_;
            sameKeyboard.keyboard = step.keyboard;
            // Appended behind whatever was queued meanwhile, so a "quit" typed during the demo
            // takes effect after the current round.
            append(steps_,
                   std::get<Steps>(scenarioSteps(QStringLiteral("demo"), {}, sameKeyboard)));
        } else if (step.kind == Step::Kind::Quit) {
            steps_.clear();
            // Reset here because the return skips the reset at the end.
            running_ = false;
            emit finished();
            return;
        }
    }
    running_ = false;
}

void Simulator::readCommandsFrom(int fd) {
    stdinFd_ = fd;
    stdin_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(stdin_.get(), &QSocketNotifier::activated, this, &Simulator::onStdin);
}

void Simulator::onStdin() {
    char buffer[4096];
    const ssize_t n = ::read(stdinFd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // 0 is the end of the input; other read errors are treated the same way.
    if (n <= 0) {
        endOfInput();
        return;
    }
    stdinBuffer_.append(buffer, n);
    qsizetype newline;
    // One read may bring several lines or part of one. Decoding only whole lines keeps a UTF-8
    // character split between two reads intact.
    while ((newline = stdinBuffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(stdinBuffer_.left(newline)).trimmed();
        stdinBuffer_.remove(0, newline + 1);
        if (!line.isEmpty() && !line.startsWith(u'#')) queueCommand(line);
    }
    // Complete lines are gone by now, so this measures only the unfinished one.
    if (stdinBuffer_.size() > kMaxCommandLine) {
        stdinBuffer_.clear();
        steps_.push_back(printStep(QStringLiteral("error: command line too long, dropped")));
        run();
    }
}

void Simulator::endOfInput() {
    // At its end the input stays readable, so the notifier would keep firing.
    stdin_->setEnabled(false);
    const QString last = QString::fromUtf8(stdinBuffer_).trimmed();
    stdinBuffer_.clear();
    // The last line counts even without a newline.
    if (!last.isEmpty()) queueCommand(last);
    if (options_.exitOnEof) queueCommand(QStringLiteral("quit"));
}

}  // namespace switchsim
