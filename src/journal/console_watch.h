// Turns what the console does into journal events: compares the shared state at each supervision
// tick with what it saw before, and reads the frames the console sends.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QVector>
#include <array>

#include "events/event_sink.h"
#include "link/switch_state.h"
#include "store/call_record_file.h"
#include "store/name_file.h"

namespace journal {

// How long the link was down, as the journal says it ("中断 2 秒"; under a second "中断不到1秒").
QString outageText(qint64 milliseconds);

class ConsoleWatch {
  public:
    ConsoleWatch(const switchlink::SwitchState& state, const store::NameFile& names,
                 const store::CallRecordFile& records, EventSink& sink);

    // Takes the present state as the starting point, without reporting it.
    void begin(bool linkAlive, bool portOpen);
    // After each supervision tick: calls shown, answered and missed, call records, the link,
    // the serial port, the read of the switch and the console's own settings.
    void tick(const QDateTime& now, bool linkAlive, bool portOpen);
    // Every frame the console writes; settings sent to the switch and read requests are journaled.
    void frameSent(const QByteArray& frame, const QDateTime& now);

    // An event about a port, with its number text and name as shown now.
    JournalEvent portEvent(const QDateTime& now, EventKind kind, int port,
                           const QString& detail) const;

  private:
    struct ShownLine {
        int port = 0;
        QString text;
        bool operator==(const ShownLine&) const = default;
    };
    struct ConsoleSettings {
        int keyboardNo = 0;
        int commPortNo = 0;
        int ringNo = 0;
        QString ringSwitch;
        bool operator==(const ConsoleSettings&) const = default;
    };
    void watchCalls(const QDateTime& now);
    void watchMissed(const QDateTime& now);
    void watchRecords(const QDateTime& now);
    void watchLink(const QDateTime& now, bool linkAlive);
    void watchPort(const QDateTime& now, bool portOpen);
    void watchRead(const QDateTime& now);
    void watchSettings(const QDateTime& now);
    QVector<ShownLine> shownLines() const;
    ConsoleSettings consoleSettings() const;
    void emitEvent(const QDateTime& now, EventKind kind, const QString& detail);

    const switchlink::SwitchState& state_;
    const store::NameFile& names_;
    const store::CallRecordFile& records_;
    EventSink& sink_;

    int displayRead_ = 0;
    QVector<ShownLine> lines_;
    int missedCount_ = 0;
    QString lastMissed_;
    qint64 recordCount_ = 0;
    int pendingRecords_ = 0;
    bool linkAlive_ = true;
    QDateTime lostAt_;
    QString portStatus_;
    bool portOpen_ = false;
    bool reading_ = false;
    QString readText_;
    ConsoleSettings settings_;
    // The identification text arrives as pieces; collected until its end piece.
    QByteArray identCells_;
    bool inIdent_ = false;
};

}  // namespace journal
