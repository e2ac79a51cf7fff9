// An event sink that keeps what it is told, for tests of who reports journal events.
#pragma once

#include <QVector>

#include "events/event_sink.h"

namespace testing_support {

class RecordingEvents final : public journal::EventSink {
  public:
    void record(const journal::JournalEvent& event) override { events.push_back(event); }
    QVector<journal::JournalEvent> events;
};

}  // namespace testing_support
