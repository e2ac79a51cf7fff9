#include "simulator.h"

#include <unistd.h>
#include <cerrno>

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

Simulator::Simulator(LineEnd& line, const SimOptions& options, QTextStream& out, QObject* parent)
    : QObject(parent), line_(line), options_(options), out_(out), model_(options.model) {
    scriptContext_.keyboard = options.keyboard;
    scriptContext_.bytesPerSecond = options.line.baudRate / 10;
    connect(&line_, &LineEnd::received, this, &Simulator::onReceived);
    connect(&line_, &LineEnd::stalledBytesDropped, this, [this](int count) {
        print(QStringLiteral("line not read: dropped %1 unread bytes").arg(count));
    });
    if (options_.verbose)
        connect(&line_, &LineEnd::frameWritten, this,
                [this](const QByteArray& f) { print(QStringLiteral("tx ") + hexLine(f)); });
    heartbeat_.setInterval(options_.heartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, [this] { sendFrame(heartbeatFrame()); });
    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(kIdleFlushMs);
    connect(&idleFlush_, &QTimer::timeout, this, [this] {
        for (const ReadPiece& p : reader_.flushIdle()) handlePiece(p);
    });
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, [this] {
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
    out_.flush();
}

void Simulator::sendFrame(const QByteArray& frame) { line_.send(frame); }

void Simulator::onReceived(const QByteArray& bytes) {
    for (const ReadPiece& p : reader_.feed(bytes)) handlePiece(p);
    if (reader_.hasPending()) idleFlush_.start();
}

void Simulator::handlePiece(const ReadPiece& piece) {
    switch (piece.kind) {
        case ReadPiece::Kind::Junk:
            print(QStringLiteral("junk ") + hexLine(piece.bytes));
            return;
        case ReadPiece::Kind::Broken:
            print(QStringLiteral("broken ") + hexLine(piece.bytes));
            return;
        case ReadPiece::Kind::Frame:
            break;
    }
    print(QStringLiteral("rx ") + hexLine(piece.bytes));
    const Answer answer = model_.handle(piece.bytes);
    if (options_.verbose && !answer.note.isEmpty()) print(QStringLiteral("note ") + answer.note);
    for (const QByteArray& frame : answer.frames) sendFrame(frame);
}

void Simulator::queueCommand(const QString& line) {
    const ParseResult parsed = parseCommand(line, scriptContext_);
    if (const auto* error = std::get_if<QString>(&parsed)) {
        steps_.push_back(printStep(QStringLiteral("error: ") + *error));
    } else {
        append(steps_, std::get<Steps>(parsed));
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
    if (running_ || waiting_) return;
    running_ = true;
    while (!steps_.empty()) {
        Step step = steps_.front();
        if (step.kind == Step::Kind::Send) {
            steps_.pop_front();
            ++outstanding_;
            line_.send(step.build(model_), [this] {
                --outstanding_;
                if (outstanding_ == 0) run();
            });
            continue;
        }
        if (outstanding_ > 0) break;
        steps_.pop_front();
        if (step.kind == Step::Kind::Print) {
            print(step.text);
        } else if (step.kind == Step::Kind::Wait) {
            waiting_ = true;
            wait_.start(step.ms);
            break;
        } else if (step.kind == Step::Kind::RepeatDemo) {
            append(steps_,
                   std::get<Steps>(scenarioSteps(QStringLiteral("demo"), {}, scriptContext_)));
        } else if (step.kind == Step::Kind::Quit) {
            steps_.clear();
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
    if (n <= 0) {
        endOfInput();
        return;
    }
    stdinBuffer_.append(buffer, n);
    qsizetype newline;
    while ((newline = stdinBuffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(stdinBuffer_.left(newline)).trimmed();
        stdinBuffer_.remove(0, newline + 1);
        if (!line.isEmpty() && !line.startsWith(u'#')) queueCommand(line);
    }
    if (stdinBuffer_.size() > kMaxCommandLine) {
        stdinBuffer_.clear();
        steps_.push_back(printStep(QStringLiteral("error: command line too long, dropped")));
        run();
    }
}

void Simulator::endOfInput() {
    stdin_->setEnabled(false);
    const QString last = QString::fromUtf8(stdinBuffer_).trimmed();
    stdinBuffer_.clear();
    if (!last.isEmpty()) queueCommand(last);
    if (options_.exitOnEof) queueCommand(QStringLiteral("quit"));
}

}  // namespace switchsim
