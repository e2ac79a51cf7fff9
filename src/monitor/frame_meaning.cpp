/*
 * Turns raw line bytes into Chinese wording and into masked hex. A received frame is first classed
 * by incomingKind, and incomingMeaning then reads fields at offsets fixed for that kind; a sent
 * frame is recognised in outgoingMeaning by its length and leading bytes, and a full frame then
 * has its checksum judged. Both directions share the helpers that turn three digit bytes into a
 * port and two-byte cells into text. Nothing is remembered between calls: the ports' number texts
 * come from the SwitchState passed in. frameHex works apart from the meanings, so a frame that
 * could not be named is still masked.
 */
#include "frame_meaning.h"

#include <algorithm>
#include <vector>

#include <QStringList>

#include "link/opfx.h"
#include "link/protocol.h"
#include "store/gbk.h"

namespace monitor {

namespace {

using namespace switchlink;

// Three bytes hold one decimal digit each, so 2, 2, 3 gives port 223. The digits are not
// range-checked here; portLabel copes with an index beyond the table.
int portAt(const std::uint8_t* f, int at) { return 100 * f[at] + 10 * f[at + 1] + f[at + 2]; }

// Only the low four bits choose the word: 0x15 is 21, and 21 % 16 is 5, a call in progress. The
// upper bits are lost here, which is why incomingMeaning prints the whole byte beside the word.
QString stateWord(int stateByte) {
    switch (stateByte % 16) {
        case 0:
            return QStringLiteral("空闲");
        case 2:
            return QStringLiteral("警报");
        case 4:
            return QStringLiteral("振铃");
        case 5:
            return QStringLiteral("通话");
        case 6:
            return QStringLiteral("挂机");
        case 7:
            return QStringLiteral("线路故障");
        case 8:
            return QStringLiteral("报警");
        default:
            return QStringLiteral("忙");
    }
}

// Packed decimal, one digit per half byte: 0x24 gives 24. A half above 9 is not rejected, so 0x1F
// gives 25.
int bcd(std::uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

// What the switch found on a tested extension.
QString testResultWord(int result) {
    if (result == 0) return QStringLiteral("无结果");
    if (result == 0x80) return QStringLiteral("正常");
    // The low half is the fault code: 0x83 reads as code 3.
    if (result >= 0x81 && result <= 0x8F)
        return QStringLiteral("故障（代码%1）").arg(result - 0x80);
    if (result == 0x90) return QStringLiteral("蓝色标记");
    return QStringLiteral("未知结果%1").arg(result);
}

// The three argument bytes of a test command: a page's start, the end, or one port to test.
QString testCommandWords(const std::uint8_t* args, const SwitchState& state) {
    // The three fixed commands are matched before the bytes are read as a port, because 2, 2, 3
    // would otherwise come out as port 223 and 5, 0, 0 as port 500.
    if (args[0] == 0 && args[1] == 0 && args[2] == 0) return QStringLiteral("开始 1-224门");
    if (args[0] == 2 && args[1] == 2 && args[2] == 3) return QStringLiteral("开始 225-448门");
    if (args[0] == 5 && args[1] == 0 && args[2] == 0) return QStringLiteral("结束");
    // Bytes that are not decimal digits cannot name a port, so they are shown as they came.
    if (args[0] > 9 || args[1] > 9 || args[2] > 9)
        return QStringLiteral("参数 %1 %2 %3").arg(args[0]).arg(args[1]).arg(args[2]);
    return portLabel(100 * args[0] + 10 * args[1] + args[2], state);
}

// Positions of the password bytes in the incoming system information.
constexpr int kInfoPasswordFirst = 25;
// Both ends are inclusive and counted from the frame's start byte, so three bytes are covered.
constexpr int kInfoPasswordLast = 27;
constexpr int kOutPasswordFirst = 2;
constexpr int kOutPasswordLast = 4;

}  // namespace

QString portLabel(int port, const SwitchState& state) {
    // The bounds are tested before the table is indexed, since portAt can return as much as 255 *
    // 111 = 28305 from damaged digits.
    if (port >= 0 && port < kPortTableSize && !state.portNumberText[port].isEmpty())
        return QStringLiteral("端口") + state.portNumberText[port];
    return QStringLiteral("端口#%1").arg(port);
}

QString cellsText(const std::uint8_t* cells, int byteCount) {
    QString text;
    // Steps by whole cells, so an odd last byte is left out; the call display adds its own mark
    // for that.
    for (int i = 0; i + 1 < byteCount; i += 2) {
        const std::uint8_t a = cells[i];
        const std::uint8_t b = cells[i + 1];
        if (a == 0 && b == 0) break;
        // A cell is either the marker followed by one ASCII byte, or a GBK character whose two
        // bytes were both lowered by the same offset. A marker followed by 0x80 or more is taken
        // as the second form.
        if (a == out::kAsciiMarker && b < 0x80) {
            text += QChar(b);
        } else {
            const char gbk[2] = {static_cast<char>(a + out::kDoubleByteOffset),
                                 static_cast<char>(b + out::kDoubleByteOffset)};
            text += store::decodeGbk(QByteArray(gbk, 2));
        }
    }
    return text;
}

// incomingMeaning relies on this kind to read fixed offsets such as f[4], mostly without testing
// the length again, so a new kind needs its minimum length settled before it is returned.
InKind incomingKind(const std::uint8_t* f, int n) {
    // The dispatcher's own judgement, so that the monitor never names a frame it refused.
    if (n < 2 || !switchlink::Opfx::isKnown(f, n)) return InKind::Unknown;
    switch (f[0]) {
        case in::kHeartbeat:
            return InKind::Heartbeat;
        case in::kIgnored:
            return InKind::Ignored;
        case in::kReset:
            return InKind::Reset;
        case in::kTestResult:
            return InKind::TestResult;
        case in::kSystemInfo:
            return InKind::SystemInfo;
        case in::kSlotConfig:
            return InKind::SlotConfig;
        case in::kPortState:
            return InKind::PortState;
        case in::kCallDisplay:
            return InKind::CallDisplay;
        case in::kKeyboardStatus:
            return InKind::KeyboardStatus;
        case in::kCallStart:
            return InKind::CallStart;
        default:
            return InKind::Unknown;
    }
}

QString inKindText(InKind kind) {
    // Without a default case a compiler can warn when a new kind has no text. A value outside the
    // enumeration yields an empty string.
    switch (kind) {
        case InKind::Heartbeat:
            return QStringLiteral("心跳");
        case InKind::Ignored:
            return QStringLiteral("空帧");
        case InKind::Reset:
            return QStringLiteral("复位");
        case InKind::TestResult:
            return QStringLiteral("测试结果");
        case InKind::SystemInfo:
            return QStringLiteral("系统信息");
        case InKind::SlotConfig:
            return QStringLiteral("读数据");
        case InKind::PortState:
            return QStringLiteral("端口状态");
        case InKind::CallDisplay:
            return QStringLiteral("来电显示");
        case InKind::KeyboardStatus:
            return QStringLiteral("键盘状态");
        case InKind::CallStart:
            return QStringLiteral("通话开始");
        case InKind::Unknown:
            return QStringLiteral("未知帧");
    }
    return {};
}

QString incomingMeaning(const std::uint8_t* f, int n, const SwitchState& state) {
    switch (incomingKind(f, n)) {
        case InKind::Heartbeat:
            return QStringLiteral("心跳");
        case InKind::Ignored:
            return QStringLiteral("空帧");
        case InKind::Reset: {
            // The start byte alone does not make a reset notice: the bytes after it must match the
            // fixed pattern, or the frame is shown as a reset with invalid content.
            const bool notice = std::equal(in::kResetMagic.begin(), in::kResetMagic.end(), f + 1);
            return notice ? QStringLiteral("复位通知") : QStringLiteral("复位帧 内容无效");
        }
        case InKind::TestResult:
            return portLabel(portAt(f, 1), state) + QStringLiteral(" 测试结果 ") +
                   testResultWord(f[4]);
        case InKind::SystemInfo:
            // The remainder keeps each prefix to a single figure, so a byte of 10 is shown as 0.
            return QStringLiteral("系统信息 号码首位 %1%2%3")
                .arg(f[1] % 10)
                .arg(f[2] % 10)
                .arg(f[3] % 10);
        case InKind::SlotConfig:
            return QStringLiteral("读数据 槽位%1 类型 %2").arg(f[1]).arg(f[2]);
        case InKind::PortState:
            return portLabel(portAt(f, 1), state) +
                   QStringLiteral(" 状态 %1 %2").arg(f[4]).arg(stateWord(f[4]));
        case InKind::CallDisplay: {
            // A short call display carries no port, so this must come before bytes 2 to 4 are read
            // as one.
            if (n < in::kCallDisplayMinWithPort) return QStringLiteral("来电显示 无端口");
            // Byte 1 carries two things: 128 is added to the keyboard number when digits follow
            // instead of a name. 131 is a number for keyboard 3, and plain 3 is a name for the
            // same keyboard.
            const bool number = f[1] >= 128;
            const int keyboard = number ? f[1] - 128 : f[1];
            QString text;
            if (number) {
                // Digits run from byte 5 up to, but not including, the last byte; a byte of 10 is
                // shown as 0.
                for (int i = 5; i < n - 1; ++i) text += QString::number(f[i] % 10);
            } else {
                // Five bytes precede the text and one follows it, hence n - 6: a frame of 16 bytes
                // holds 10 bytes of text, or five cells.
                text = cellsText(f + 5, n - 6);
                // An unpaired last byte cannot form a character.
                if ((n - 6) % 2) text += QStringLiteral("?");
            }
            return QStringLiteral("来电显示 键盘%1 ").arg(keyboard) +
                   portLabel(portAt(f, 2), state) +
                   (number ? QStringLiteral(" 号码 ") : QStringLiteral(" 名称 ")) + text;
        }
        case InKind::KeyboardStatus: {
            QString text =
                QStringLiteral("键盘状态 键盘%1 灯 %2 状态 %3").arg(f[1]).arg(f[2]).arg(f[3]);
            // A first digit of 11 or more means that nobody is on duty; otherwise bytes 4 to 6 are
            // the port of the duty extension.
            text += f[4] >= 11 ? QStringLiteral(" 无值班")
                               : QStringLiteral(" 值班 ") + portLabel(portAt(f, 4), state);
            return text;
        }
        case InKind::CallStart:
            return QStringLiteral("通话开始 被叫 ") + portLabel(portAt(f, 1), state) +
                   QStringLiteral(" 主叫 ") + portLabel(portAt(f, 4), state);
        case InKind::Unknown:
            break;
    }
    return QStringLiteral("未知帧 %1字节").arg(n);
}

bool outgoingSealIsGood(const QByteArray& frame) {
    const int n = frame.size();
    // A piece this short is passed as good, which also keeps frame[0] and frame[n - 1] from being
    // read in an empty array.
    if (n < 4) return true;
    const auto start = static_cast<std::uint8_t>(frame[0]);
    const bool sealed = start != out::kReadRequest && start != out::kIdentText &&
                        static_cast<std::uint8_t>(frame[n - 1]) == kEndByte;
    if (!sealed) return true;
    int sum = 0;
    // The sum takes in the seal byte at n - 2 and leaves out the end byte. If the bytes before the
    // seal add up to 300, the seal must be 211, since 511 % 256 is 255. The cast matters where
    // char is signed: bytes from 0x80 up would otherwise be added as negative numbers.
    for (int i = 0; i <= n - 2; ++i) sum += static_cast<std::uint8_t>(frame[i]);
    return sum % 256 == 255;
}

QString outgoingMeaning(const QByteArray& bytes, const SwitchState& state) {
    const auto* f = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const int n = static_cast<int>(bytes.size());
    // Must stay ahead of the first read of f[0].
    if (n == 0) return QStringLiteral("空");
    QString text;
    const auto start = f[0];
    // Identification text goes out in two-byte pieces: a start with a length, one cell for each
    // character, and a pair of end bytes. They are named here, ahead of the full frames. A length
    // byte of 12 gives 12 / 2 - 1 = 5 characters.
    if (start == out::kIdentText && n == 2)
        return QStringLiteral("识别文本 开始 %1字").arg(f[1] / 2 - 1);
    if (n == 2 && f[0] == kEndByte && f[1] == kEndByte) return QStringLiteral("识别文本 结束");
    if (n == 2 && f[0] < 0x80) return QStringLiteral("识别文本 字符 ") + cellsText(f, 2);
    // The whole request is compared, so a frame that merely begins like it is not given this name.
    if (bytes == QByteArray(reinterpret_cast<const char*>(out::kReadRequestFrame.data()),
                            static_cast<qsizetype>(out::kReadRequestFrame.size())))
        return QStringLiteral("读数据请求");
    // Each case breaks out with text still empty when the length is wrong, and the test after the
    // switch reports such a frame as unknown. A new case should keep to this, as the fields are
    // read without further bounds checks.
    switch (start) {
        case out::kKeyPress:
            if (n != out::kKeyPressLength) break;
            // Function keys travel in the same three bytes as a port; special values in the first
            // two mark them, and the third is then the key number.
            if (f[2] == out::kFunctionKeyHundreds && f[3] == out::kFunctionKeyTens)
                text = QStringLiteral("功能键 %1").arg(f[4]);
            else
                text = QStringLiteral("按键 ") + portLabel(portAt(f, 2), state);
            break;
        case out::kTest:
            if (n != out::kTestLength) break;
            text = QStringLiteral("分机测试 ") + testCommandWords(f + 2, state);
            break;
        case out::kCategory:
            if (n != out::kCategoryLength) break;
            text = QStringLiteral("设置类别 ") + portLabel(portAt(f, 2), state) +
                   QStringLiteral(" 类别 %1").arg(f[5]);
            break;
        case out::kClock:
            if (n != out::kClockLength) break;
            // The clock fields run from the smallest unit to the largest, minute in byte 2 to year
            // in byte 6, so they are read backwards. 0x30 in byte 2 and 0x14 in byte 3 show as
            // 14:30, and 0x24 in byte 6 as 2024.
            text = QStringLiteral("设置时间 %1-%2-%3 %4:%5")
                       .arg(2000 + bcd(f[6]))
                       .arg(bcd(f[5]), 2, 10, QLatin1Char('0'))
                       .arg(bcd(f[4]), 2, 10, QLatin1Char('0'))
                       .arg(bcd(f[3]), 2, 10, QLatin1Char('0'))
                       .arg(bcd(f[2]), 2, 10, QLatin1Char('0'));
            break;
        case out::kPassword:
            if (n != out::kPasswordLength) break;
            // Only the act is named. The new password must not appear in the wording, because
            // frameHex masks the hex bytes and not this text.
            text = QStringLiteral("修改密码");
            break;
        case out::kName:
            if (n != out::kNameLength) break;
            // Ten bytes are at most five characters; a zero cell ends a shorter name early.
            text = QStringLiteral("设置名称 ") + portLabel(portAt(f, 2), state) +
                   QStringLiteral(" 名称 ") + cellsText(f + 5, 10);
            break;
        case out::kPrefixes:
            if (n != out::kPrefixesLength) break;
            text = QStringLiteral("设置字冠");
            break;
        case out::kZone:
            if (n != out::kZoneLength) break;
            text = QStringLiteral("设置区号 ") + portLabel(portAt(f, 2), state) +
                   QStringLiteral(" 区 %1").arg(f[5]);
            break;
        default:
            break;
    }
    if (text.isEmpty()) return QStringLiteral("未知帧 %1字节").arg(n);
    // Only a frame that was recognised gets the checksum mark; the two-byte pieces and the read
    // request have already returned.
    if (!outgoingSealIsGood(bytes)) text += QStringLiteral(" 校验错");
    return text;
}

// Works in two passes, marking the hidden positions and then printing, so that ranges from several
// start bytes may overlap freely.
QString frameHex(const std::uint8_t* f, int n, Direction direction) {
    // Whatever its length: a system information frame cut short, run on past a lost end byte or
    // swallowed into an unknown frame still carries the password after its start byte.
    std::vector<bool> masked(static_cast<std::size_t>(std::max(n, 0)), false);
    auto mask = [&](int from, int to) {
        // Clipping at n lets a truncated frame be masked as far as it goes.
        for (int i = from; i <= to && i < n; ++i) masked[static_cast<std::size_t>(i)] = true;
    };
    if (direction == Direction::Out && n > 0 && f[0] == out::kPassword)
        mask(kOutPasswordFirst, kOutPasswordLast);
    if (direction == Direction::In)
        for (int start = 0; start < n; ++start)
            if (f[start] == in::kSystemInfo)
                mask(start + kInfoPasswordFirst, start + kInfoPasswordLast);
    QString text;
    text.reserve(n * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < n; ++i) {
        if (i) text += QLatin1Char(' ');
        if (masked[static_cast<std::size_t>(i)]) {
            text += QStringLiteral("**");
            continue;
        }
        text += QLatin1Char(digits[f[i] >> 4]);
        text += QLatin1Char(digits[f[i] & 0x0F]);
    }
    return text;
}

}  // namespace monitor
