/*
 * Holds the key tables of the keyboard screen: bindings that pair a key combination with an action
 * and its argument, and plain text rows for the entry keys. Both are built on the first call and
 * then shared by reference for the rest of the run. Rows keep the order in which they are added,
 * which is also the order a reader lists them in.
 */
#include "key_map.h"

namespace quick_entry {

namespace {

// Function key indexes (gnj) in the order they are drawn, left to right.
constexpr int kDrawnFunctionKeys[] = {0, 1, 2, 3, 5, 4, 7};
// Runs parallel to kDrawnFunctionKeys, so both must be changed together. Position 4 is F5 with
// function key 5, position 5 is F6 with function key 4, and position 6 is F7 with function key 7.
const QString kDrawnFunctionTexts[] = {QStringLiteral("调度1"),  QStringLiteral("会议"),
                                       QStringLiteral("发言"),   QStringLiteral("组呼"),
                                       QStringLiteral("测分机"), QStringLiteral("设值班"),
                                       QStringLiteral("调度2")};
const QString kPageTexts[] = {QStringLiteral("第一页"), QStringLiteral("第二页"),
                              QStringLiteral("第三页"), QStringLiteral("第四页"),
                              QStringLiteral("第五页"), QStringLiteral("第六页")};

QVector<KeyBinding> buildBindings() {
    QVector<KeyBinding> table;
    for (int i = 0; i < 7; ++i) {
        // Qt numbers F1 onwards consecutively, so adding i gives the right key. The argument is
        // the function key index, not the F number.
        table.push_back({QKeyCombination(Qt::Key(Qt::Key_F1 + i)), KeyAction::FunctionKey,
                         kDrawnFunctionKeys[i], QStringLiteral("F%1").arg(i + 1),
                         kDrawnFunctionTexts[i]});
    }
    table.push_back({QKeyCombination(Qt::Key_F8), KeyAction::MissedCalls, 0, QStringLiteral("F8"),
                     QStringLiteral("未接记录（↑↓选择，回车回呼，Esc隐藏）")});
    table.push_back({QKeyCombination(Qt::Key_F9), KeyAction::RingSwitch, 0, QStringLiteral("F9"),
                     QStringLiteral("铃声开/关（报警声不受影响）")});
    table.push_back({QKeyCombination(Qt::Key_F10), KeyAction::ReadData, 0, QStringLiteral("F10"),
                     QStringLiteral("读取数据")});
    table.push_back({QKeyCombination(Qt::Key_F11), KeyAction::SystemManagement, 0,
                     QStringLiteral("F11"), QStringLiteral("系统管理")});
    table.push_back({QKeyCombination(Qt::Key_F12), KeyAction::KeyMap, 0, QStringLiteral("F12"),
                     QStringLiteral("显示/关闭本键位表（输入框为空时也可按 ?）")});
    for (int page = 0; page < 6; ++page) {
        // The argument counts from 0 and the label from 1: page 2 is Ctrl+3 and 第三页.
        table.push_back({QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + page)),
                         KeyAction::Page, page, QStringLiteral("Ctrl+%1").arg(page + 1),
                         kPageTexts[page]});
    }
    table.push_back({QKeyCombination(Qt::Key_PageUp), KeyAction::PreviousPage, 0,
                     QStringLiteral("PageUp"), QStringLiteral("上一页")});
    table.push_back({QKeyCombination(Qt::Key_PageDown), KeyAction::NextPage, 0,
                     QStringLiteral("PageDown"), QStringLiteral("下一页")});
    table.push_back({QKeyCombination(Qt::ControlModifier, Qt::Key_Q), KeyAction::SystemExit, 0,
                     QStringLiteral("Ctrl+Q"), QStringLiteral("系统退出（仍需输入密码）")});
    return table;
}

}  // namespace

// The table is built from strings at file scope, so it must not be asked for from another file's
// static initialiser, which may run before they are set.
const QVector<KeyBinding>& keyBindings() {
    static const QVector<KeyBinding> table = buildBindings();
    return table;
}

const QVector<EntryKey>& entryKeys() {
    // These rows carry no key code or action; changing one alters only what is listed.
    static const QVector<EntryKey> keys = {
        {QStringLiteral("数字/字母/汉字"), QStringLiteral("输入号码（8012、T3、EM-01）或名称")},
        {QStringLiteral("回车"), QStringLiteral("呼叫找到的端口（与点击按键相同）")},
        {QStringLiteral("↑ ↓"), QStringLiteral("在各页的匹配之间选择")},
        {QStringLiteral("Esc"), QStringLiteral("清除输入")},
    };
    return keys;
}

}  // namespace quick_entry
