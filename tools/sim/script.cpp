/*
 * Turns a typed line or a scenario name into a list of steps, without sending anything itself.
 * parseCommand and scenarioSteps both go through addressed, which takes the "@N" off the word,
 * plays the command with that keyboard in its context and stamps the keyboard on the resulting
 * steps. Wrong input comes back as a text instead of steps, so a bad line queues nothing. Steps
 * that depend on the switch hold a function which reads or changes the SwitchModel only when the
 * step runs; the others carry a frame fixed at parse time.
 */
#include "script.h"

#include "link/protocol.h"
#include "room.h"

namespace switchsim {

namespace {

constexpr int kMaxPort = switchlink::kPortCount - 1;
constexpr int kDefaultCallPort = 3;
constexpr int kDefaultPartner = 12;
constexpr int kRingMs = 3000;
constexpr int kDefaultCallSeconds = 5;
constexpr int kDefaultDutySeconds = 5;
constexpr int kDefaultFloodSeconds = 5;
constexpr int kPortStateFrameLength = switchlink::in::kPortStateLength;
const QString kDefaultCaller = QStringLiteral("8012");
const QString kDefaultName = QStringLiteral("张三");

// For a frame already known at parse time: the step keeps its own copy and leaves the model alone.
Step sendStep(QByteArray frame) {
    Step s;
    s.build = [frame](SwitchModel&) { return frame; };
    return s;
}

Step sendStep(std::function<QByteArray(SwitchModel&)> build) {
    Step s;
    s.build = std::move(build);
    return s;
}

// The model changes when the step runs, not when the line is parsed, and before the frame goes
// out. Frames built from the model by later steps therefore see the new state.
Step stateStep(int port, std::uint8_t state) {
    return sendStep([port, state](SwitchModel& m) {
        m.setPortState(port, state);
        return portStateFrame(port, state);
    });
}

Step waitStep(int ms) {
    Step s;
    s.kind = Step::Kind::Wait;
    s.ms = ms;
    return s;
}

Step printStep(QString text) {
    Step s;
    s.kind = Step::Kind::Print;
    s.text = std::move(text);
    return s;
}

Step statusStep(int keyboard) {
    return sendStep([keyboard](SwitchModel& m) { return m.statusFrame(keyboard); });
}

// A whole number in [low, high], or nullopt.
std::optional<int> numberIn(const QString& text, int low, int high) {
    bool ok = false;
    // toInt also clears ok for empty text and for values too large for an int, so both are refused
    // like a number out of range.
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

QString portError(const QString& text) {
    return QStringLiteral("not a port 0..%1: %2").arg(kMaxPort).arg(text);
}

// Arguments of a scenario: positional, each optional with a default.
struct Args {
    explicit Args(const QStringList& l) : list(l) {}
    // Only a reference: the list handed to the constructor must outlive the Args.
    const QStringList& list;
    // Holds the first error only. After a bad argument the getters still return the fallback, so a
    // caller can read its arguments in a row and test error once, but it must do so before using
    // the values.
    QString error;

    int port(int i, int fallback) {
        if (i >= list.size()) return fallback;
        const auto p = numberIn(list[i], 0, kMaxPort);
        if (!p && error.isEmpty()) error = portError(list[i]);
        return p.value_or(fallback);
    }
    int number(int i, int fallback, int low, int high) {
        if (i >= list.size()) return fallback;
        const auto n = numberIn(list[i], low, high);
        if (!n && error.isEmpty())
            error = QStringLiteral("not a number %1..%2: %3").arg(low).arg(high).arg(list[i]);
        return n.value_or(fallback);
    }
    // Takes the rest of the list, so a text must be the last argument: {"17", "Li", "Si"} read
    // from 1 gives "Li Si".
    QString text(int i, const QString& fallback) const {
        return i < list.size() ? list.mid(i).join(u' ') : fallback;
    }
};

// The display frame is made by the caller and arrives as nullopt when the text did not fit into
// one. The port is left in the given state; a scenario that should end idle has to add that step
// itself.
ParseResult ringing(const ScriptContext& c, int port, std::optional<QByteArray> display,
                    std::uint8_t state) {
    if (!display) return QStringLiteral("the caller text cannot be carried");
    return Steps{statusStep(c.keyboard), sendStep(*display), stateStep(port, state)};
}

// The port rings for 3000 / 3 * 2 = 2000 ms, is then in a call for the given seconds and ends
// idle. At most 3600 seconds are accepted, which is 3,600,000 ms and fits an int.
ParseResult answeredCall(const ScriptContext& c, const QStringList& list) {
    Args a(list);
    const int port = a.port(0, kDefaultCallPort);
    const int partner = a.port(1, kDefaultPartner);
    const int seconds = a.number(2, kDefaultCallSeconds, 0, 3600);
    if (!a.error.isEmpty()) return a.error;
    const int keyboard = c.keyboard;
    Steps steps{statusStep(keyboard),
                sendStep([=](SwitchModel& m) {
                    // The partner's number is looked up when the step runs. A running step cannot
                    // report an error, so a number that gives no frame yields an empty one.
                    return callNumberFrame(keyboard, port, m.directoryNumber(partner))
                        .value_or(QByteArray());
                }),
                stateStep(port, kRinging),
                waitStep(kRingMs / 3 * 2),
                stateStep(port, kInCall),
                sendStep(callStartFrame(port, partner)),
                waitStep(seconds * 1000),
                stateStep(port, kIdle)};
    return steps;
}

ParseResult flood(const ScriptContext& c, const QStringList& list) {
    Args a(list);
    const int seconds = a.number(0, kDefaultFloodSeconds, 1, 3600);
    if (!a.error.isEmpty()) return a.error;
    // Fills the line for the given time: 5 seconds at 240 bytes a second are 1200 bytes, divided
    // by the frame length. Multiplying first keeps the rounding loss below one frame.
    const int count = seconds * c.bytesPerSecond / kPortStateFrameLength;
    Steps steps;
    steps.reserve(count + 1);
    // There are no pauses between the frames, so the pace is left to the line. They are built
    // directly rather than by stateStep, so the flood does not alter the model's port states.
    for (int i = 0; i < count; ++i) steps.push_back(sendStep(floodFrame(i)));
    steps.push_back(printStep(QStringLiteral("flood sent %1 frames").arg(count)));
    return steps;
}

// Strings other scenarios together by calling back into scenarioSteps, so it must not add "demo"
// itself, which would recurse without end.
ParseResult demo(const ScriptContext& c) {
    Steps steps;
    auto add = [&](const QString& name, const QStringList& args, int pauseMs) {
        // std::get throws if the scenario returned an error, so the names and arguments below must
        // stay valid.
        steps += std::get<Steps>(scenarioSteps(name, args, c));
        steps.push_back(waitStep(pauseMs));
    };
    add(QStringLiteral("incoming-number"), {QStringLiteral("3"), QStringLiteral("8012")}, 4000);
    add(QStringLiteral("answered-call"),
        {QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("6")}, 2000);
    add(QStringLiteral("incoming-name"), {QStringLiteral("17"), QStringLiteral("李四")}, 3000);
    add(QStringLiteral("missed-call"), {QStringLiteral("17"), QStringLiteral("8017")}, 2000);
    add(QStringLiteral("alarm-call"), {QStringLiteral("9"), QStringLiteral("8009")}, 4000);
    // alarm-call leaves port 9 ringing. Ports 3 and 17 need no such step, as answered-call and
    // missed-call end them idle.
    steps.push_back(stateStep(9, kIdle));
    add(QStringLiteral("duty"), {QStringLiteral("20"), QStringLiteral("5")}, 2000);
    add(QStringLiteral("test-results"), {QStringLiteral("0"), QStringLiteral("31")}, 3000);
    // A marker instead of a second copy of the steps: the round that follows is made only when
    // this step is reached. The step gets its keyboard from addressed, which keeps later rounds on
    // the same one.
    Step again;
    again.kind = Step::Kind::RepeatDemo;
    steps.push_back(again);
    return steps;
}

// The bytes go out as typed and the model is not told: a port state sent this way does not change
// the state the model holds.
ParseResult sendHex(const QStringList& words) {
    const auto bytes = parseHex(words.mid(1).join(u' '));
    if (!bytes) return QStringLiteral("expected hex bytes, e.g. send F9 00 00 05 04 FF");
    return Steps{sendStep(*bytes)};
}

ParseResult stateCommand(const QStringList& w) {
    if (w.size() != 3) return QStringLiteral("usage: state PORT STATE");
    const auto port = numberIn(w[1], 0, kMaxPort);
    // 255 is refused because it is the byte that ends a frame, so it cannot stand for a state.
    const auto state = numberIn(w[2], 0, switchlink::kEndByte - 1);
    if (!port) return portError(w[1]);
    if (!state) return QStringLiteral("not a state byte 0..254: ") + w[2];
    return Steps{stateStep(*port, static_cast<std::uint8_t>(*state))};
}

// Sends the display alone; the port's state stays as it was. The frame is built while parsing, so
// a text that cannot be carried is reported at once.
ParseResult callCommand(const QStringList& w, const ScriptContext& c, bool number) {
    if (w.size() < 3)
        return number ? QStringLiteral("usage: call-number PORT DIGITS")
                      : QStringLiteral("usage: call-name PORT TEXT");
    const auto port = numberIn(w[1], 0, kMaxPort);
    if (!port) return portError(w[1]);
    const QString text = w.mid(2).join(u' ');
    const auto frame =
        number ? callNumberFrame(c.keyboard, *port, text) : callNameFrame(c.keyboard, *port, text);
    if (!frame)
        return number ? QStringLiteral("digits 0..9 only: ") + text
                      : QStringLiteral("text cannot be carried: ") + text;
    return Steps{sendStep(*frame)};
}

ParseResult callStartCommand(const QStringList& w) {
    if (w.size() != 3) return QStringLiteral("usage: call-start CALLED CALLING");
    const auto called = numberIn(w[1], 0, kMaxPort);
    const auto calling = numberIn(w[2], 0, kMaxPort);
    // With both ports wrong, the called one is reported.
    if (!called || !calling) return portError(!called ? w[1] : w[2]);
    return Steps{sendStep(callStartFrame(*called, *calling))};
}

ParseResult dutyCommand(const QStringList& w, const ScriptContext& c) {
    if (w.size() != 2) return QStringLiteral("usage: duty PORT|off");
    // Stays empty for "off", which is how the model is told to clear the duty port.
    std::optional<int> port;
    if (w[1] != QStringLiteral("off")) {
        port = numberIn(w[1], 0, kMaxPort);
        if (!port) return portError(w[1]);
    }
    const int keyboard = c.keyboard;
    return Steps{sendStep([keyboard, port](SwitchModel& m) {
        // The duty port has to be set before statusFrame is called, so that the frame is built
        // from the changed model.
        m.setDutyPort(keyboard, port);
        return m.statusFrame(keyboard);
    })};
}

// The result goes into the frame only. The model is not changed, so the test-results scenario
// still reports the model's own result for that port.
ParseResult testCommand(const QStringList& w) {
    if (w.size() != 3) return QStringLiteral("usage: test PORT RESULT");
    const auto port = numberIn(w[1], 0, kMaxPort);
    const auto result = numberIn(w[2], 0, switchlink::kEndByte - 1);
    if (!port) return portError(w[1]);
    if (!result) return QStringLiteral("not a result byte 0..254: ") + w[2];
    return Steps{sendStep(testResultFrame(*port, static_cast<std::uint8_t>(*result)))};
}

ParseResult sleepCommand(const QStringList& w) {
    // A missing number, a bad one and one above an hour all end in the same usage text.
    const auto ms = w.size() == 2 ? numberIn(w[1], 0, 3'600'000) : std::nullopt;
    if (!ms) return QStringLiteral("usage: sleep MS");
    return Steps{waitStep(*ms)};
}

}  // namespace

// Depends on i alone, so a receiver can work out which frame it should have seen. Frame 8 has port
// 56 modulo the port count and kStates[2], which is 2. i must not be negative, as it indexes the
// table.
QByteArray floodFrame(int i) {
    static constexpr std::uint8_t kStates[] = {kInCall, kIdle, 2, 7, kRinging, kIdle};
    return portStateFrame((i * 7) % switchlink::kKeyboardPortCount, kStates[i % 6]);
}

// Used here for the error text only; a new scenario also needs its branch in playScenario.
QStringList scenarioNames() {
    return {QStringLiteral("incoming-number"), QStringLiteral("incoming-name"),
            QStringLiteral("alarm-call"),      QStringLiteral("missed-call"),
            QStringLiteral("answered-call"),   QStringLiteral("duty"),
            QStringLiteral("reset"),           QStringLiteral("test-results"),
            QStringLiteral("flood"),           QStringLiteral("demo")};
}

namespace {

ParseResult playScenario(const QString& name, const QStringList& list, const ScriptContext& c) {
    Args a(list);
    if (name == QStringLiteral("incoming-number") || name == QStringLiteral("alarm-call")) {
        const int port = a.port(0, kDefaultCallPort);
        const QString digits = a.text(1, kDefaultCaller);
        if (!a.error.isEmpty()) return a.error;
        return ringing(c, port, callNumberFrame(c.keyboard, port, digits),
                       name == QStringLiteral("alarm-call") ? kAlarmRinging : kRinging);
    }
    if (name == QStringLiteral("incoming-name")) {
        const int port = a.port(0, kDefaultCallPort);
        // Reading the text cannot set an error, so testing after the port is enough.
        if (!a.error.isEmpty()) return a.error;
        return ringing(c, port, callNameFrame(c.keyboard, port, a.text(1, kDefaultName)), kRinging);
    }
    if (name == QStringLiteral("missed-call")) {
        const int port = a.port(0, kDefaultCallPort);
        const QString digits = a.text(1, kDefaultCaller);
        if (!a.error.isEmpty()) return a.error;
        ParseResult ring = ringing(c, port, callNumberFrame(c.keyboard, port, digits), kRinging);
        // get_if gives null when ringing returned an error, which is then passed on unchanged.
        if (auto* steps = std::get_if<Steps>(&ring))
            *steps += Steps{waitStep(kRingMs), stateStep(port, kIdle)};
        return ring;
    }
    if (name == QStringLiteral("answered-call")) return answeredCall(c, list);
    if (name == QStringLiteral("duty")) {
        const int port = a.port(0, kDefaultPartner);
        const int seconds = a.number(1, kDefaultDutySeconds, 0, 3600);
        if (!a.error.isEmpty()) return a.error;
        const int keyboard = c.keyboard;
        // Captures by value, because the steps run after this function has returned.
        auto setDuty = [keyboard](std::optional<int> p) {
            return sendStep([keyboard, p](SwitchModel& m) {
                m.setDutyPort(keyboard, p);
                return m.statusFrame(keyboard);
            });
        };
        return Steps{setDuty(port), waitStep(seconds * 1000), setDuty(std::nullopt)};
    }
    if (name == QStringLiteral("reset")) return Steps{sendStep(resetNoticeFrame())};
    if (name == QStringLiteral("test-results")) {
        const int first = a.port(0, 0);
        // Without a second argument the range runs to port 15 or to first, whichever is higher: 0
        // gives 0..15, 20 gives just 20. A last port below first gives no steps and no error.
        const int last = a.port(1, std::max(first, 15));
        if (!a.error.isEmpty()) return a.error;
        Steps steps;
        for (int p = first; p <= last; ++p)
            steps.push_back(
                sendStep([p](SwitchModel& m) { return testResultFrame(p, m.testResultFor(p)); }));
        return steps;
    }
    if (name == QStringLiteral("flood")) return flood(c, list);
    if (name == QStringLiteral("demo")) return demo(c);
    // Both texts go into one arg call, so a "%2" typed as part of the name is not taken for a
    // placeholder.
    return QStringLiteral("no scenario %1 (known: %2)").arg(name, scenarioNames().join(u' '));
}

// w must hold at least one word, which parseCommand ensures. Verbs that test the word count here
// fall through to the unknown command error when it does not match, as "status 3" does.
ParseResult commandSteps(const QStringList& w, const ScriptContext& c) {
    const QString& verb = w[0];
    if (verb == QStringLiteral("send")) return sendHex(w);
    if (verb == QStringLiteral("state")) return stateCommand(w);
    if (verb == QStringLiteral("call-number")) return callCommand(w, c, true);
    if (verb == QStringLiteral("call-name")) return callCommand(w, c, false);
    if (verb == QStringLiteral("call-start")) return callStartCommand(w);
    if (verb == QStringLiteral("duty")) return dutyCommand(w, c);
    if (verb == QStringLiteral("status") && w.size() == 1) return Steps{statusStep(c.keyboard)};
    if (verb == QStringLiteral("reset") && w.size() == 1)
        return Steps{sendStep(resetNoticeFrame())};
    if (verb == QStringLiteral("test")) return testCommand(w);
    if (verb == QStringLiteral("scenario") && w.size() >= 2) return playScenario(w[1], w.mid(2), c);
    if (verb == QStringLiteral("sleep")) return sleepCommand(w);
    if (verb == QStringLiteral("quit") && w.size() == 1) {
        Step q;
        q.kind = Step::Kind::Quit;
        return Steps{q};
    }
    return QStringLiteral("unknown command: ") + w.join(u' ');
}

// Takes "@N" off the word at index and plays the command to keyboard N.
ParseResult addressed(
    QStringList words, qsizetype index, const ScriptContext& c,
    const std::function<ParseResult(const QStringList&, const ScriptContext&)>& play) {
    // Works on a copy, so an address holds for this command only.
    ScriptContext context = c;
    // A bare "scenario" has no word at index 1; it passes through and commandSteps reports it.
    if (index < words.size()) {
        const auto split = splitKeyboard(words[index], c.consoles);
        if (!split)
            return QStringLiteral("no keyboard 1..%1 in this room: %2")
                .arg(c.consoles)
                .arg(words[index]);
        if (split->keyboard != 0) context.keyboard = split->keyboard;
        words[index] = split->word;
    }
    ParseResult result = play(words, context);
    // Overwrites the keyboard in the finished steps, including those a demo collected from other
    // scenarios.
    if (auto* steps = std::get_if<Steps>(&result))
        for (Step& s : *steps) s.keyboard = context.keyboard;
    return result;
}

}  // namespace

ParseResult scenarioSteps(const QString& name, const QStringList& list, const ScriptContext& c) {
    // The name goes in front as word 0, where addressed looks for "@N", and is taken apart again
    // in the callback.
    return addressed(QStringList{name} + list, 0, c,
                     [](const QStringList& w, const ScriptContext& context) {
                         return playScenario(w[0], w.mid(1), context);
                     });
}

ParseResult parseCommand(const QString& line, const ScriptContext& c) {
    const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
    // A blank line is no error, just nothing to do.
    if (w.isEmpty()) return Steps{};
    // In "scenario missed-call@2 3" the address is on word 1, in "status@2" on word 0. "scenario@2
    // missed-call" works as well: its first word is not plain "scenario", so word 0 is split.
    const qsizetype addressIndex = w[0] == QStringLiteral("scenario") ? 1 : 0;
    return addressed(w, addressIndex, c, commandSteps);
}

}  // namespace switchsim
