// Commands and scenarios of the simulator, turned into steps: frames to send, pauses and lines to
// print.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>
#include <variant>

#include "switch_model.h"

namespace switchsim {

struct Step {
    enum class Kind { Send, Wait, Print, Quit, RepeatDemo };
    Kind kind = Kind::Send;
    // Send: builds the frame when the step runs, so it sees the switch as it is then.
    std::function<QByteArray(SwitchModel&)> build;
    int ms = 0;    // Wait
    QString text;  // Print
    // The keyboard the command was for: answers that name no keyboard go to its console.
    int keyboard = 1;
};

using Steps = QVector<Step>;
using ParseResult = std::variant<Steps, QString>;  // steps, or what is wrong with the line

struct ScriptContext {
    int keyboard = 1;  // of commands not addressed to one ("status@2")
    int consoles = 1;
    int bytesPerSecond = 240;
};

// One command line as typed on stdin ("state 5 4", "scenario flood 3", "status@2",
// "scenario missed-call@2 3 8012"); no trailing "ok".
ParseResult parseCommand(const QString& line, const ScriptContext& context);
// A scenario by name with its arguments ("flood", {"3"}); "missed-call@2" plays it to keyboard 2.
ParseResult scenarioSteps(const QString& name, const QStringList& args,
                          const ScriptContext& context);
QStringList scenarioNames();

// The flood's frame i: a deterministic walk over ports and states.
QByteArray floodFrame(int i);

}  // namespace switchsim
