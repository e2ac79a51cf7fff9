// What happened on the console, as one journal event, and the small sink every part reports to.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

namespace journal {

// Stored as these numbers; never renumber a kind, only add new ones.
enum class EventKind : int {
    CallShown = 1,
    CallAnswered = 2,
    CallMissed = 3,
    RecordWritten = 4,
    RecordFailed = 5,
    RecordWrittenLate = 6,
    LinkLost = 10,
    LinkRestored = 11,
    SerialOpened = 12,
    SerialBusy = 13,
    SerialInvalid = 14,
    SerialClosed = 15,
    ReadStarted = 16,
    ReadFinished = 17,
    AccessGranted = 20,
    AccessRefused = 21,
    SettingSent = 22,
    ConsoleSettingChanged = 23,
    RecordsViewed = 24,
    RecordsPrinted = 25,
    RecordsDeleted = 26,
    ExitRefused = 27,
    Exit = 28,
    AlarmShown = 29,
    AlarmMissed = 30,
    CallBack = 31,
    DispatcherCall = 32,
    ConfigBackedUp = 33,
    ConfigRestored = 34,
    Exported = 35,
    // The room's shared store: connected, lost, refused and why, rows set aside.
    RoomStore = 36,
};

// Every kind, in the order the journal screen offers them.
const QList<EventKind>& allEventKinds();
// The kind as the journal screen and exports show it ("未接来电", "通信中断", ...).
QString eventKindText(EventKind kind);

constexpr int kNoPort = -1;

struct JournalEvent {
    QDateTime time;
    EventKind kind = EventKind::CallShown;
    int port = kNoPort;
    // The port's number text and name as shown when it happened.
    QString number;
    QString name;
    QString detail;

    bool operator==(const JournalEvent&) const = default;
};

// Where events go. record() is called on the user-interface thread and returns at once.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void record(const JournalEvent& event) = 0;
};

// A sink that forgets everything; the default for parts built without a journal.
class NoEvents final : public EventSink {
  public:
    void record(const JournalEvent&) override {}
};

// One shared forgetting sink; it keeps no state, so sharing it is harmless.
EventSink& noEvents();

}  // namespace journal

Q_DECLARE_METATYPE(journal::JournalEvent)
