// A room of consoles on one simulated switch: which console hears a frame, and commands addressed
// to one keyboard ("missed-call@2").
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace switchsim {

constexpr int kMaxConsoles = 8;
constexpr int kEveryConsole = 0;

// The keyboard a frame from the switch is for, or kEveryConsole. Port states, heartbeats, reset
// notices and call starts reach every console; a call display or keyboard status only the
// keyboard it names. Answers that name no keyboard (a read's slot and system frames, test results)
// go to origin: the keyboard that asked, or the one a command was addressed to.
int audienceOf(const QByteArray& frame, int origin);

struct Addressed {
    QString word;
    int keyboard = 0;  // 0: not addressed, the simulator's default keyboard
};

// Splits "word@N" into the word and keyboard N; a word without "@" comes back as it is. Nullopt
// when N is not a keyboard 1..consoles.
std::optional<Addressed> splitKeyboard(const QString& word, int consoles);

}  // namespace switchsim
