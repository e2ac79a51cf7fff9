// What a frame on the line means, in Chinese, for the line monitor and the journal: one function
// per direction, plus the masking of the bytes that carry the switch password.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "link/switch_state.h"

namespace monitor {

// Incoming frame classes, for the counters by kind.
enum class InKind {
    Heartbeat,
    Ignored,
    Reset,
    TestResult,
    SystemInfo,
    SlotConfig,
    PortState,
    CallDisplay,
    KeyboardStatus,
    CallStart,
    Unknown,
};
constexpr int kInKindCount = static_cast<int>(InKind::Unknown) + 1;

InKind incomingKind(const std::uint8_t* frame, int length);
QString inKindText(InKind kind);

// "端口8012 状态 5 通话", "心跳", "读数据 槽位12", ...; `state` gives the ports' number texts
// (a port without one is shown by its index).
QString incomingMeaning(const std::uint8_t* frame, int length,
                        const switchlink::SwitchState& state);
// "按键 端口8012", "设置类别 端口8012 类别 3", "修改密码", ...; a checksummed frame whose seal does
// not add up is marked "校验错".
QString outgoingMeaning(const QByteArray& frame, const switchlink::SwitchState& state);

// Whether the checksummed outgoing frame's bytes 0..n-2 add up to 255 modulo 256. Frames without
// a seal (read request, identification pieces) count as sealed.
bool outgoingSealIsGood(const QByteArray& frame);

enum class Direction { In, Out };

// Hex bytes "F9 01 02 03 05 FF", with the bytes that carry the switch password shown as "**":
// bytes 2 to 4 of an outgoing password frame, and bytes 25 to 27 after every 0xF7 received,
// whatever the frame's length (cut short, run on, or inside an unknown frame). Whatever is shown
// or saved for maintainers goes through this.
QString frameHex(const std::uint8_t* frame, int length, Direction direction);

// The port as the monitor names it: "端口" and its number text, or its index when it has none.
QString portLabel(int port, const switchlink::SwitchState& state);
// Text of a name frame's or identification piece's two-byte cells; zero cells end the text.
QString cellsText(const std::uint8_t* cells, int byteCount);

}  // namespace monitor
