// The wall clock, passed to whoever needs the date or time so that tests can fix it.
#pragma once

#include <QDateTime>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
  public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that shows what it is told; for tests and benchmarks.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(QDateTime when = {}) : when_(std::move(when)) {}
    QDateTime now() const override { return when_; }
    void set(const QDateTime& when) { when_ = when; }
    void advanceSeconds(qint64 seconds) { when_ = when_.addSecs(seconds); }

  private:
    QDateTime when_;
};

}  // namespace platform
