// Cuts the byte stream from the console into frames: start byte to end byte, the identification
// text to its FF FF.
#pragma once

#include <QByteArray>
#include <QVector>

namespace switchsim {

struct ReadPiece {
    enum class Kind { Frame, Junk, Broken };
    Kind kind;
    QByteArray bytes;
};

class ConsoleFrameReader {
  public:
    static constexpr int kMaxFrameLength = 80;

    // Takes received bytes and returns what they completed, in order.
    QVector<ReadPiece> feed(const QByteArray& bytes);
    // The line went quiet: an identification text that got only one end byte is complete, and
    // junk waiting for a start byte is reported. An unfinished frame keeps waiting.
    QVector<ReadPiece> flushIdle();
    bool hasPending() const { return !junk_.isEmpty() || !frame_.isEmpty(); }

  private:
    void take(std::uint8_t b, QVector<ReadPiece>& out);
    bool identTextWaitsForSecondEnd() const;

    QByteArray junk_;
    QByteArray frame_;
};

}  // namespace switchsim
