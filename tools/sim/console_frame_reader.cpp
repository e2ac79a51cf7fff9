/*
 * Sorts the console's byte stream into whole frames, cut-short frames and junk between them.
 * frame_ and junk_ keep unfinished bytes from one feed() to the next, so a frame may arrive in
 * pieces of any size. feed() passes each byte to take(), which adds completed pieces in the order
 * they arrived. Bytes alone cannot tell whether an identification text with one end byte is
 * finished, so the caller must use flushIdle() once the line goes quiet.
 */
#include "console_frame_reader.h"

#include "link/protocol.h"

namespace switchsim {

namespace {

using switchlink::kEndByte;

bool isIdentText(const QByteArray& frame) {
    return !frame.isEmpty() && static_cast<std::uint8_t>(frame[0]) == switchlink::out::kIdentText;
}

std::uint8_t lastOf(const QByteArray& bytes) { return static_cast<std::uint8_t>(bytes.back()); }

}  // namespace

QVector<ReadPiece> ConsoleFrameReader::feed(const QByteArray& bytes) {
    QVector<ReadPiece> out;
    for (char c : bytes) take(static_cast<std::uint8_t>(c), out);
    return out;
}

// An end byte right after the start byte does not count as a close: the text must hold at least
// three bytes before its last one can be the first of the two end bytes.
bool ConsoleFrameReader::identTextWaitsForSecondEnd() const {
    return isIdentText(frame_) && frame_.size() > 2 && lastOf(frame_) == kEndByte;
}

void ConsoleFrameReader::take(std::uint8_t b, QVector<ReadPiece>& out) {
    if (identTextWaitsForSecondEnd()) {
        if (b == kEndByte) {
            frame_.append(static_cast<char>(b));
            out.push_back({ReadPiece::Kind::Frame, frame_});
            frame_.clear();
            return;
        }
        // The byte in hand is not part of that text; it falls through to the checks below as the
        // first byte after it, and so opens a new frame or becomes junk.
        out.push_back({ReadPiece::Kind::Frame, frame_});  // a text closed by a single end byte
        frame_.clear();
    }
    if (frame_.isEmpty()) {
        if (!switchlink::isStartByte(b)) {
            junk_.append(static_cast<char>(b));
            return;
        }
        // Junk is reported only when a start byte ends it, so that a run of stray bytes comes out
        // as one piece and ahead of the frame that follows.
        if (!junk_.isEmpty()) out.push_back({ReadPiece::Kind::Junk, junk_});
        junk_.clear();
        frame_.append(static_cast<char>(b));
        return;
    }
    if (switchlink::isStartByte(b)) {  // the end byte of the frame before was lost
        out.push_back({ReadPiece::Kind::Broken, frame_});
        frame_ = QByteArray(1, static_cast<char>(b));
        return;
    }
    frame_.append(static_cast<char>(b));
    // A frame whose 80th byte is its end byte still counts as whole, because this check comes
    // before the length limit.
    if (b == kEndByte && !isIdentText(frame_)) {
        out.push_back({ReadPiece::Kind::Frame, frame_});
        frame_.clear();
    } else if (frame_.size() >= kMaxFrameLength) {
        out.push_back({ReadPiece::Kind::Broken, frame_});
        frame_.clear();
    }
}

QVector<ReadPiece> ConsoleFrameReader::flushIdle() {
    QVector<ReadPiece> out;
    if (identTextWaitsForSecondEnd()) {
        out.push_back({ReadPiece::Kind::Frame, frame_});
        frame_.clear();
    }
    if (!junk_.isEmpty()) out.push_back({ReadPiece::Kind::Junk, junk_});
    junk_.clear();
    return out;
}

}  // namespace switchsim
