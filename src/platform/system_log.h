// The system's log, where an administrator reads what a program said after its session is gone
// (standard error of a desktop session is thrown away).
#pragma once

#include <QString>

namespace platform {

struct LogEntry {
    // As syslog(3) counts: LOG_CRIT (2) .. LOG_DEBUG (7).
    int priority = 6;
    QString message;
    // The Qt logging category; empty for the program's own messages.
    QString category;
    // Where the message was raised, when the build records it (null otherwise).
    const char* file = nullptr;
    int line = 0;
    const char* function = nullptr;
};

class SystemLog {
  public:
    virtual ~SystemLog() = default;
    // Called from any thread; never blocks for long and never reports back: a log that is not
    // there loses the entry.
    virtual void write(const LogEntry& entry) = 0;
};

}  // namespace platform
