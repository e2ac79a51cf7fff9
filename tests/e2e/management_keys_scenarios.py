#!/usr/bin/python3
"""System management in a person's hands: the overview takes the password typed at once and Enter,
Enter presses the focused button and Esc leaves every screen, the new-password panel answers Enter,
every management screen opens and closes from the keyboard alone and with held clicks, the
focused control carries a mark a person can see, and every control that takes the focus has a
name."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, focus_mark_share, run, wait_for  # noqa: E402

from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
HINT = "输入号码或名称，回车呼叫"
TEST_FRAME = 0xF2

# Hub button, something only that screen shows, and the button that leaves it.
HUB_SCREENS = [
    ("设置类别", "用户级别", "返回系统管理"),
    ("设置名称", "名称", "返回系统管理"),
    ("通话记录", "话单列表", "返回系统管理"),
    ("事件记录", "事件列表", "返回系统管理"),
    ("线路监视", "暂停", "返回系统管理"),
]


def no_unnamed_controls(s, where):
    unnamed = s.unnamed_controls()
    check(not unnamed, f"{where}: controls without a name: {unnamed}")


def back_on_the_keyboard(s):
    s.ui.gone("设置类别", "push button", timeout=5)
    s.wait_focus(HINT, timeout=5)


def the_switch_is_read_from_the_keyboard(s):
    # Before the read the keys have no caption: they are still named.
    no_unnamed_controls(s, "keyboard before the read")
    s.key("F10")
    s.port_key("8000", timeout=30)
    no_unnamed_controls(s, "keyboard")


def the_overview_takes_the_password_typed_at_once(s):
    s.ensure_read()
    s.key("F11")
    box = s.wait_focus("系统管理密码", timeout=5)
    no_unnamed_controls(s, "overview")
    s.screenshot("overview-focus")
    # Five digits and Enter: refused, said in the box.
    s.type("12345")
    s.key("Return")
    wait_for(lambda: s.ui.find("系统管理密码").text == "密码错误", 3.0, what="密码错误 in the box")
    # Enter on the pad's 确定, reached with Tab, is 确定 too.
    s.key("ctrl+a")
    s.type(SWITCH_PASSWORD)
    s.tab_to("确定", "push button")
    s.key("Return")
    s.ui.find("设置类别", "push button", timeout=5)
    no_unnamed_controls(s, "settings hub")
    s.screenshot("hub-from-keys")
    s.key("Escape")
    back_on_the_keyboard(s)
    # With the mouse: a held click in the box, the password typed, Enter.
    s.key("F11")
    box = s.ui.find("系统管理密码", timeout=5)
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.key("Return")
    s.ui.find("设置类别", "push button", timeout=5)
    s.click("退出")
    back_on_the_keyboard(s)
    # Esc leaves the overview too.
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.key("Escape")
    s.ui.gone("系统管理密码", timeout=5)
    s.wait_focus(HINT, timeout=5)


def the_hub_panels_answer_enter_and_name_their_boxes(s):
    s.open_hub()
    # 修改密码: Tab to it, Enter; the box has the focus; five digits and Enter are refused.
    s.tab_to("修改密码", "push button")
    mark = s.sim.mark()
    s.key("Return")
    s.wait_focus("新密码")
    s.type("12345")
    s.key("Return")
    wait_for(lambda: s.ui.find("新密码").text == "密码为6位数字", 3.0, what="密码为6位数字 in the box")
    check(not s.sim.frames_since(mark, 0xF5), "a five-digit password was sent")
    # 设置时间 from the keyboard shows what it set.
    s.tab_to("设置时间", "push button")
    mark = s.sim.mark()
    s.key("Return")
    s.ui.find(starts="已设置调度机时间为", timeout=5)
    wait_for(lambda: s.sim.frames_since(mark, 0xF4), 3.0, what="the clock frame")
    # 设置字冠: the first box has the focus, every box has a name, Enter in a box sends.
    s.tab_to("设置字冠", "push button")
    s.key("Return")
    s.wait_focus("1局向出局号")
    for name in ("万位号", "分区拨号", "8局向出局号", "H1", "H8"):
        s.ui.find(name, timeout=3)
    no_unnamed_controls(s, "prefix panel")
    # The simulator's prefixes leave four directions empty: the panel marks them and sends nothing.
    mark = s.sim.mark()
    s.key("Return")
    s.ui.find("输入错误", "label", timeout=5)
    check(not s.sim.frames_since(mark, 0xF7), "prefixes with errors were sent")
    s.screenshot("prefix-panel")
    # Esc closes the open panels one at a time, the focus going back to the button that opened
    # each; only then does it leave the hub.
    s.key("Escape")
    s.ui.gone("1局向出局号", timeout=3)
    s.wait_focus("设置字冠")
    check(s.ui.find_all(starts="已设置调度机时间为"), "Esc on the prefixes closed the clock's panel too")
    s.key("Escape")
    s.ui.gone(starts="已设置调度机时间为", timeout=3)
    s.wait_focus("设置时间")
    s.ui.find("设置类别", "push button", timeout=3)
    s.key("Escape")
    back_on_the_keyboard(s)


def every_hub_screen_opens_and_closes_from_the_keyboard_alone(s):
    s.open_hub()
    for button, marker, _ in HUB_SCREENS:
        s.tab_to(button, "push button")
        s.key("Return")
        s.ui.find(marker, timeout=10)
        no_unnamed_controls(s, button)
        # Tab reaches the controls; the focus is where a person can see it.
        s.key("Tab")
        time.sleep(0.3)
        check(s.ui.focused() is not None, f"{button}: Tab left no control with the focus")
        s.screenshot("keys-" + marker)
        s.key("Escape")
        s.ui.gone(marker, timeout=5)
        s.ui.find("设置类别", "push button", timeout=5)
    s.key("Escape")
    back_on_the_keyboard(s)


def every_hub_screen_opens_and_closes_with_held_clicks(s):
    s.ensure_read()
    s.click("系统管理")
    s.ui.find("系统管理密码", timeout=5)
    for digit in SWITCH_PASSWORD:
        s.click(digit)
    s.click("确定")
    s.ui.find("设置类别", "push button", timeout=5)
    # The panels: 修改密码 with a click in its box, 设置时间, 设置字冠 and its 确定.
    s.click("修改密码")
    s.click_at(*s.ui.find("新密码").centre)
    s.type("12345")
    s.click("确定")
    wait_for(lambda: s.ui.find("新密码").text == "密码为6位数字", 3.0, what="密码为6位数字 in the box")
    s.click("设置时间")
    s.ui.find(starts="已设置调度机时间为", timeout=5)
    s.click("设置字冠")
    s.ui.find("1局向出局号", timeout=5)
    s.click("确定")
    s.ui.find("输入错误", "label", timeout=5)
    for button, marker, leave in HUB_SCREENS:
        s.click(button)
        s.ui.find(marker, timeout=10)
        s.click(leave)
        s.ui.gone(marker, timeout=5)
        s.ui.find("设置类别", "push button", timeout=5)
    s.click("退出")
    back_on_the_keyboard(s)


def the_focused_control_carries_a_mark(s):
    # On the dark panel of the overview (the pad's 确定) and the dark blue of the hub.
    s.ensure_read()
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    confirm = s.tab_to("确定", "push button")
    share = focus_mark_share(s, confirm)
    check(share >= 0.8, f"only {share:.0%} of the band around 确定 changes by 3:1 with the focus")
    s.tab_to("系统管理密码")
    s.type(SWITCH_PASSWORD)
    s.key("Return")
    s.ui.find("设置类别", "push button", timeout=5)
    button = s.tab_to("设置名称", "push button")
    s.screenshot("focus-mark-hub")
    share = focus_mark_share(s, button)
    check(share >= 0.8, f"only {share:.0%} of the band around 设置名称 changes by 3:1 with the focus")
    s.key("Escape")
    back_on_the_keyboard(s)
    # The quick entry on the blue band of the keyboard screen.
    entry = s.quick_entry()
    share = focus_mark_share(s, entry, away=("Tab",))
    check(share >= 0.8, f"only {share:.0%} of the band around the quick entry changes by 3:1")
    s.key("Escape")
    s.wait_focus(HINT, timeout=5)


def the_extension_test_opens_and_closes_from_the_keyboard(s):
    # 测分机 with the 调度1 lamp lit: F1 lights it, F5 opens the test.
    s.key("F1")
    time.sleep(0.8)
    s.key("F5")
    s.ui.find("开始测试", "push button", timeout=10)
    no_unnamed_controls(s, "extension test")
    mark = s.sim.mark()
    s.key("Return")
    wait_for(lambda: s.sim.frames_since(mark, TEST_FRAME), 5.0, what="the test frame of 开始测试")
    s.screenshot("extension-test")
    s.key("Escape")
    s.ui.gone("开始测试", "push button", timeout=5)
    s.wait_focus(HINT, timeout=5)
    s.key("F1")
    time.sleep(0.5)


def the_extension_test_opens_and_closes_with_held_clicks(s):
    s.click("调度1")
    time.sleep(0.8)
    s.click("测分机")
    s.ui.find("开始测试", "push button", timeout=10)
    mark = s.sim.mark()
    s.click("开始测试")
    wait_for(lambda: s.sim.frames_since(mark, TEST_FRAME), 5.0, what="the test frame of 开始测试")
    s.click("退出")
    s.ui.gone("开始测试", "push button", timeout=5)
    s.click("调度1")
    time.sleep(0.5)


IDENT_CODE = "12345678901"
ZONE_CODE = "98765432109"


def set_service_codes(s):
    for kind, code in (("ident", IDENT_CODE), ("zone", ZONE_CODE)):
        subprocess.run([os.path.join(s.build_dir, "bin", "dispatch-console"), "--data-dir", s.data_dir,
                        "--set-service-code", kind], input=code, text=True, check=True,
                       env=dict(s.env, QT_QPA_PLATFORM="offscreen"), capture_output=True)
    s.restart_console()
    s.ensure_read()


def the_service_code_screens_open_and_close_from_the_keyboard(s):
    set_service_codes(s)
    # The zone editor: its code typed in the overview's box, Enter; Esc leaves it.
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.type(ZONE_CODE)
    s.key("Return")
    s.ui.find("分区", "combo box", timeout=10)
    no_unnamed_controls(s, "zone editor")
    s.screenshot("zone-editor")
    s.key("Escape")
    s.ui.gone("分区", "combo box", timeout=5)
    s.wait_focus(HINT, timeout=5)
    # The identification panel: the box has the focus, Enter sends the text, Esc leaves.
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.type(IDENT_CODE)
    s.key("Return")
    s.wait_focus("识别文本", timeout=5)
    no_unnamed_controls(s, "identification panel")
    mark = s.sim.mark()
    s.type("ABC")
    s.key("Return")
    wait_for(lambda: s.sim.frames_since(mark, 0xF8), 5.0, what="the identification text")
    s.key("Escape")
    back_on_the_keyboard(s)


def the_service_code_screens_open_and_close_with_held_clicks(s):
    s.ensure_read()
    s.click("系统管理")
    s.ui.find("系统管理密码", timeout=5)
    for digit in ZONE_CODE:
        s.click(digit)
    s.click("确定")
    s.ui.find("分区", "combo box", timeout=10)
    s.click("退出")
    s.ui.gone("分区", "combo box", timeout=5)
    s.click("系统管理")
    s.click_at(*s.ui.find("系统管理密码", timeout=5).centre)
    s.type(IDENT_CODE)
    s.click("确定")
    box = s.ui.find("识别文本", timeout=5)
    s.click_at(*box.centre)
    s.type("DEF")
    mark = s.sim.mark()
    # The panel's own 确定, beside the box (the overview's pad stays loaded beneath the hub).
    beside = [b for b in s.ui.find_all("确定", "push button") if abs(b.y - box.y) < box.height]
    check(beside, "no 确定 beside the identification box")
    s.click_at(*beside[0].centre)
    wait_for(lambda: s.sim.frames_since(mark, 0xF8), 5.0, what="the identification text")
    # The hub's 退出 in its row at the top, not the overview's beneath it.
    s.click_at(*min(s.ui.find_all("退出", "push button"), key=lambda b: b.y).centre)
    back_on_the_keyboard(s)


def the_exit_dialog_names_its_box_and_closes_with_esc(s):
    s.key("ctrl+q")
    s.ui.find("退出需输入密码", "label", timeout=5)
    s.wait_focus("退出密码")
    no_unnamed_controls(s, "exit dialog")
    s.key("Escape")
    s.ui.gone("退出需输入密码", "label", timeout=3)
    s.wait_focus(HINT, timeout=5)


def the_console_ends_with_held_clicks_on_the_exit_dialog(s):
    # The last scenario: the console ends.
    s.ensure_read()
    s.click("系统退出")
    box = s.ui.find("退出密码", timeout=5)
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.click(starts="确", role="push button")
    check(s.console_ended(10), "the console did not end after the right password and a click")


if __name__ == "__main__":
    sys.exit(run([the_switch_is_read_from_the_keyboard,
                  the_overview_takes_the_password_typed_at_once,
                  the_hub_panels_answer_enter_and_name_their_boxes,
                  every_hub_screen_opens_and_closes_from_the_keyboard_alone,
                  every_hub_screen_opens_and_closes_with_held_clicks,
                  the_focused_control_carries_a_mark,
                  the_extension_test_opens_and_closes_from_the_keyboard,
                  the_extension_test_opens_and_closes_with_held_clicks,
                  the_service_code_screens_open_and_close_from_the_keyboard,
                  the_service_code_screens_open_and_close_with_held_clicks,
                  the_exit_dialog_names_its_box_and_closes_with_esc,
                  the_console_ends_with_held_clicks_on_the_exit_dialog], __doc__))
