// The system journal (journalctl -t IDENTIFIER) as the program's system log.
#pragma once

#include <QByteArray>

#include "system_log.h"

namespace platform {

class JournaldLog final : public SystemLog {
  public:
    explicit JournaldLog(QByteArray identifier) : identifier_(std::move(identifier)) {}
    void write(const LogEntry& entry) override;

  private:
    QByteArray identifier_;
};

}  // namespace platform
