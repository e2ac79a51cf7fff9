// What the line monitor says each frame means, in both directions, and what it never shows.
#include <gtest/gtest.h>

#include "link/frames.h"
#include "link/switch_state.h"
#include "monitor/frame_meaning.h"
#include "support/console_fixture.h"

namespace {

using monitor::Direction;
using testing_support::hexBytes;

// Checks the wording the monitor gives to frames and the masking it applies to their hex dump.
// Each table case pairs a direction and a frame's bytes with the complete sentence expected;
// meaning() picks the decoder for that direction and gives it a switch state in which just ports
// 12 and 13 have numbers. The table can therefore show a numbered port (端口8012) beside one without
// a number (端口#19). A separate test dumps frames as hex and expects asterisks for the password
// digits in both directions. systemInfo() serves both: once as a frame to decode, once as the
// carrier of password bytes.
switchlink::SwitchState numberedState() {
    switchlink::SwitchState state;
    // Frames carry a port index as three bytes, one decimal digit each: 00 01 02 is 0*100 + 1*10 +
    // 2 = 12, which this entry turns into 8012. Changing an entry changes the expected sentences
    // in the table.
    state.portNumberText[12] = QStringLiteral("8012");
    state.portNumberText[13] = QStringLiteral("8013");
    return state;
}

// Gives both decoders one signature so that a single parameterized test can cover them. The
// outgoing decoder takes the byte array itself, the incoming one a pointer and a length, hence the
// cast.
QString meaning(Direction direction, const QByteArray& bytes) {
    const switchlink::SwitchState state = numberedState();
    if (direction == Direction::Out) return monitor::outgoingMeaning(bytes, state);
    return monitor::incomingMeaning(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    static_cast<int>(bytes.size()), state);
}

struct MeaningCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and made of
    // letters and digits only.
    const char* name;
    Direction direction;
    QByteArray bytes;
    // Compared as a whole, so a change in spacing or word order fails the case too.
    QString expected;
};

// Shown in test output instead of the raw bytes of the case.
void PrintTo(const MeaningCase& c, std::ostream* os) { *os << c.name; }

class FrameMeaningTest : public ::testing::TestWithParam<MeaningCase> {};

// Name cases rely on GB2312 codes sent with the top bit of each byte cleared: 55 45 stands for D5
// C5, which is 张, and 56 50 for D6 D0, which is 中. A lone 55 has no second half and reads as a
// question mark.
TEST_P(FrameMeaningTest, SaysWhatTheFrameMeans) {
    EXPECT_EQ(meaning(GetParam().direction, GetParam().bytes), GetParam().expected);
}

// Builds a 29-byte frame that is zero except for its start byte, its end byte and the leading
// number digits. Bytes 25 to 27 stay zero here; the masking test fills them in.
QByteArray systemInfo() {
    QByteArray f(29, '\0');
    f[0] = static_cast<char>(0xF7);
    f[1] = 8;
    // Ten is how a digit zero is sent, so 8, 10, 1 reads as 801. The call display case uses the
    // same rule: 08 0A 01 02 reads as 8012.
    f[2] = 10;
    f[3] = 1;
    f[28] = static_cast<char>(0xFF);
    return f;
}

// Neighbouring cases mark the boundaries. A test result needs its top bit: 80 is normal and 83 is
// fault code 3, but 00 is no result and a bare 03 is unknown. The F9 frame with one extra byte is
// reported by its length, not decoded. Outgoing frames mostly come from the console's own
// builders, so builder and decoder are checked against each other; the raw ones are the
// identification text pairs and the key press with a wrong seal, which still names its port before
// the error mark.
INSTANTIATE_TEST_SUITE_P(
    EveryFrameKind, FrameMeaningTest,
    ::testing::Values(
        // From the switch.
        MeaningCase{"Heartbeat", Direction::In, hexBytes("FD 01 02 03 04 FF"),
                    QStringLiteral("心跳")},
        MeaningCase{"Ignored", Direction::In, hexBytes("F0 00 00 00 00 00 FF"),
                    QStringLiteral("空帧")},
        MeaningCase{"ResetNotice", Direction::In, hexBytes("F1 5A A5 55 AA FF"),
                    QStringLiteral("复位通知")},
        MeaningCase{"ResetOtherContent", Direction::In, hexBytes("F1 00 00 00 00 FF"),
                    QStringLiteral("复位帧 内容无效")},
        MeaningCase{"TestResultPassed", Direction::In, hexBytes("F5 00 01 02 80 FF"),
                    QStringLiteral("端口8012 测试结果 正常")},
        MeaningCase{"TestResultFault", Direction::In, hexBytes("F5 00 01 02 83 FF"),
                    QStringLiteral("端口8012 测试结果 故障（代码3）")},
        MeaningCase{"TestResultNone", Direction::In, hexBytes("F5 00 01 02 00 FF"),
                    QStringLiteral("端口8012 测试结果 无结果")},
        MeaningCase{"TestResultUnknown", Direction::In, hexBytes("F5 00 01 02 03 FF"),
                    QStringLiteral("端口8012 测试结果 未知结果3")},
        MeaningCase{"PortStateAlarm", Direction::In, hexBytes("F9 00 01 02 08 FF"),
                    QStringLiteral("端口8012 状态 8 报警")},
        MeaningCase{"SystemInfo", Direction::In, systemInfo(),
                    QStringLiteral("系统信息 号码首位 801")},
        MeaningCase{"SlotConfig", Direction::In, hexBytes("F8 0C 11 01 01 01 01 01 01 01 01 FF"),
                    QStringLiteral("读数据 槽位12 类型 17")},
        MeaningCase{"PortStateInCall", Direction::In, hexBytes("F9 00 01 02 05 FF"),
                    QStringLiteral("端口8012 状态 5 通话")},
        MeaningCase{"PortStateUnnumbered", Direction::In, hexBytes("F9 00 01 09 00 FF"),
                    QStringLiteral("端口#19 状态 0 空闲")},
        MeaningCase{"CallDisplayName", Direction::In, hexBytes("FA 01 00 01 02 55 45 FF"),
                    QStringLiteral("来电显示 键盘1 端口8012 名称 张")},
        MeaningCase{"CallDisplayNumber", Direction::In, hexBytes("FA 81 00 01 02 08 0A 01 02 FF"),
                    QStringLiteral("来电显示 键盘1 端口8012 号码 8012")},
        MeaningCase{"CallDisplayOddName", Direction::In, hexBytes("FA 01 00 01 02 55 FF"),
                    QStringLiteral("来电显示 键盘1 端口8012 名称 ?")},
        MeaningCase{"KeyboardStatusDuty", Direction::In, hexBytes("FB 01 40 11 00 01 02 FF"),
                    QStringLiteral("键盘状态 键盘1 灯 64 状态 17 值班 端口8012")},
        MeaningCase{"KeyboardStatusNoDuty", Direction::In, hexBytes("FB 01 00 01 0B 00 00 FF"),
                    QStringLiteral("键盘状态 键盘1 灯 0 状态 1 无值班")},
        MeaningCase{"CallStart", Direction::In, hexBytes("FC 00 01 02 00 01 03 FF"),
                    QStringLiteral("通话开始 被叫 端口8012 主叫 端口8013")},
        MeaningCase{"WrongLength", Direction::In, hexBytes("F9 00 01 02 05 05 FF"),
                    QStringLiteral("未知帧 7字节")},
        MeaningCase{"UnknownStart", Direction::In, hexBytes("FE 00 FF"),
                    QStringLiteral("未知帧 3字节")},
        // From the console.
        MeaningCase{"KeyPress", Direction::Out, switchlink::keyPressFrame(1, 12),
                    QStringLiteral("按键 端口8012")},
        MeaningCase{"FunctionKey", Direction::Out, switchlink::functionKeyFrame(1, 6),
                    QStringLiteral("功能键 6")},
        MeaningCase{"ExtensionTestOfAPort", Direction::Out, switchlink::testFrame(1, 0, 1, 2),
                    QStringLiteral("分机测试 端口8012")},
        MeaningCase{"ExtensionTestStartPageOne", Direction::Out, switchlink::testFrame(1, 0, 0, 0),
                    QStringLiteral("分机测试 开始 1-224门")},
        MeaningCase{"ExtensionTestStartPageTwo", Direction::Out, switchlink::testFrame(1, 2, 2, 3),
                    QStringLiteral("分机测试 开始 225-448门")},
        MeaningCase{"ExtensionTestEnd", Direction::Out, switchlink::testFrame(1, 5, 0, 0),
                    QStringLiteral("分机测试 结束")},
        MeaningCase{"Category", Direction::Out, switchlink::categoryFrame(1, 12, 3),
                    QStringLiteral("设置类别 端口8012 类别 3")},
        MeaningCase{"Clock", Direction::Out,
                    *switchlink::clockFrame(1, QDateTime(QDate(2023, 5, 17), QTime(14, 8))),
                    QStringLiteral("设置时间 2023-05-17 14:08")},
        MeaningCase{"Password", Direction::Out,
                    *switchlink::passwordFrame(1, QStringLiteral("654321")),
                    QStringLiteral("修改密码")},
        MeaningCase{"Name", Direction::Out, switchlink::nameFrame(1, 12, QStringLiteral("张A")),
                    QStringLiteral("设置名称 端口8012 名称 张A")},
        MeaningCase{"Prefixes", Direction::Out, switchlink::prefixFrame(1, {}),
                    QStringLiteral("设置字冠")},
        MeaningCase{"Zone", Direction::Out, switchlink::zoneFrame(1, 12, 4),
                    QStringLiteral("设置区号 端口8012 区 4")},
        MeaningCase{"ReadRequest", Direction::Out, switchlink::readRequestFrame(),
                    QStringLiteral("读数据请求")},
        MeaningCase{"IdentHead", Direction::Out, hexBytes("F8 06"),
                    QStringLiteral("识别文本 开始 2字")},
        MeaningCase{"IdentAscii", Direction::Out, hexBytes("23 41"),
                    QStringLiteral("识别文本 字符 A")},
        MeaningCase{"IdentDoubleByte", Direction::Out, hexBytes("56 50"),
                    QStringLiteral("识别文本 字符 中")},
        MeaningCase{"IdentEnd", Direction::Out, hexBytes("FF FF"), QStringLiteral("识别文本 结束")},
        MeaningCase{"BadSeal", Direction::Out, hexBytes("F1 01 01 02 03 08 FF"),
                    QStringLiteral("按键 端口#123 校验错")}),
    [](const auto& info) { return std::string(info.param.name); });

// The digits travel packed two to a byte, so 654321 is sent as 65 43 21 and would be readable in a
// plain hex dump.
TEST(FrameHex, PasswordBytesNeverShowInEitherDirection) {
    const QByteArray out = *switchlink::passwordFrame(1, QStringLiteral("654321"));
    const QString outHex = monitor::frameHex(reinterpret_cast<const std::uint8_t*>(out.constData()),
                                             static_cast<int>(out.size()), Direction::Out);
    // Each byte takes two hex characters and a space, so the first six characters are the start
    // byte and the one after it, both left unmasked.
    EXPECT_EQ(outHex.left(6), QStringLiteral("F5 01 "));
    EXPECT_TRUE(outHex.contains(QStringLiteral("** ** **")));
    EXPECT_FALSE(outHex.contains(QStringLiteral("65")));

    // An incoming system information frame holds its password in bytes 25 to 27, just before the
    // end byte.
    QByteArray info = systemInfo();
    info[25] = 0x65;
    info[26] = 0x43;
    info[27] = 0x21;
    const QString inHex = monitor::frameHex(reinterpret_cast<const std::uint8_t*>(info.constData()),
                                            static_cast<int>(info.size()), Direction::In);
    // The visible FF at the end shows that masking stops after byte 27.
    EXPECT_TRUE(inHex.endsWith(QStringLiteral("** ** ** FF")));
    // The same bytes in any other frame are shown as they are.
    const QByteArray other = hexBytes("F9 00 01 02 05 FF");
    // A match on the full string proves that no byte was masked, which a search for one fragment
    // could not.
    EXPECT_EQ(monitor::frameHex(reinterpret_cast<const std::uint8_t*>(other.constData()), 6,
                                Direction::In),
              QStringLiteral("F9 00 01 02 05 FF"));
}

}  // namespace
