// The keys of the keyboard screen: one table used for the shortcuts, the key-map overlay and the
// README.
#pragma once

#include <QKeyCombination>
#include <QString>
#include <QVector>

namespace quick_entry {

enum class KeyAction {
    FunctionKey,  // argument: function key index (gnj)
    Page,         // argument: page 0..5
    PreviousPage,
    NextPage,
    MissedCalls,
    RingSwitch,
    ReadData,
    SystemManagement,
    SystemExit,
    KeyMap,
};

struct KeyBinding {
    QKeyCombination keys;
    KeyAction action;
    int argument;
    // How the overlay names the key and what it does.
    QString keyText;
    QString meaning;
};

// F1..F7 follow the function keys from left to right as they are drawn.
const QVector<KeyBinding>& keyBindings();

// Keys handled by the quick entry itself, listed on the overlay after the table above.
struct EntryKey {
    QString keyText;
    QString meaning;
};
const QVector<EntryKey>& entryKeys();

}  // namespace quick_entry
