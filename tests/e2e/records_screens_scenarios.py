#!/usr/bin/python3
"""The call records and what hangs off them, in a person's hands: each condition dialog says inside
itself what it does and a dialog that prints or deletes says so on its button; each opens and
closes from the keyboard and with held clicks; the statistics are a screen that stays in front
through a save and goes back with Esc; fixed lists take no typed text and are read by their names;
the journal filters by what its boxes say."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, run, wait_for  # noqa: E402

from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
HINT = "输入号码或名称，回车呼叫"
PDF = "{work}/printed.pdf"

# Screen button, heading inside the dialog, its confirm button.
DIALOGS = [
    ("查看", "查看话单：选择查询条件", "确定"),
    ("打印", "打印话单：选择打印条件", "确定打印"),
    ("删除", "删除话单：选择删除时间段", "确定删除"),
    ("导出", "导出话单", "导出"),
]


def no_unnamed_controls(s, where):
    unnamed = s.unnamed_controls()
    check(not unnamed, f"{where}: controls without a name: {unnamed}")


def open_call_records(s):
    s.open_hub()
    s.tab_to("通话记录", "push button")
    s.key("Return")
    s.ui.find("话单列表", timeout=10)


def leave_to_the_keyboard(s):
    s.key("Escape")  # the call records, back to the hub
    s.ui.find("设置类别", "push button", timeout=5)
    s.key("Escape")  # the hub, back to the keyboard
    s.ui.gone("设置类别", "push button", timeout=5)
    s.wait_focus(HINT, timeout=5)


def heading_drawn_inside(s, heading, dialog_button):
    """The heading is a label above the boxes, drawn in white on its band, inside the dialog."""
    label = s.ui.find(heading, "label", timeout=5)
    button = s.ui.find(dialog_button, "push button", timeout=3)
    check(label.y + label.height <= button.y, f"the heading {label} is not above {button}")
    band = s.pixels(label.x, label.y, label.width, label.height)
    white = sum(1 for colour in band.values() if colour == "FFFFFF")
    check(white >= 20, f"only {white} white pixels where {heading} should be drawn")


def the_switch_is_read_and_a_call_recorded(s):
    s.key("F10")
    s.port_key("8000", timeout=30)
    s.sim.command("scenario answered-call 3 5 1")
    huadan = os.path.join(s.data_dir, "huadan.dat")
    wait_for(lambda: os.path.exists(huadan) and os.path.getsize(huadan) >= 56, 20,
             what="the call record of the answered call")


def each_dialog_says_what_it_does_from_the_keyboard(s):
    open_call_records(s)
    no_unnamed_controls(s, "call records")
    for button, heading, confirm in DIALOGS:
        s.tab_to(button, "push button")
        s.key("Return")
        heading_drawn_inside(s, heading, confirm)
        no_unnamed_controls(s, heading)
        s.screenshot("dialog-" + button)
        s.key("Escape")
        s.ui.gone(heading, "label", timeout=5)
    # 查看 from the keyboard: Enter in the year box runs the query (this year, no records).
    s.tab_to("查看", "push button")
    s.key("Return")
    s.ui.find("查看话单：选择查询条件", "label", timeout=5)
    s.wait_focus("年")
    s.key("Return")
    s.ui.gone("查看话单：选择查询条件", "label", timeout=5)
    # 打印 from the keyboard prints into the PDF of console.ini, on the button that says so.
    s.tab_to("打印", "push button")
    s.key("Return")
    s.ui.find("打印话单：选择打印条件", "label", timeout=5)
    s.tab_to("确定打印", "push button")
    s.key("Return")
    wait_for(lambda: os.path.exists(PDF.replace("{work}", s.work)), 15, what="the printed PDF")
    s.ui.gone("打印话单：选择打印条件", "label", timeout=10)
    # 删除 from the keyboard: this month, Enter; the question says what it deletes, Esc is No.
    huadan = os.path.join(s.data_dir, "huadan.dat")
    size = os.path.getsize(huadan)
    s.tab_to("删除", "push button")
    s.key("Return")
    s.ui.find("删除话单：选择删除时间段", "label", timeout=5)
    s.wait_focus("年")
    s.type(time.strftime("%Y"))
    s.key("Tab")
    s.type(str(int(time.strftime("%m"))))
    s.key("Return")
    question = s.ui.find(starts="确定删除这", role="label", timeout=10)
    s.screenshot("delete-question")
    check("条记录" in question.name, f"the question reads {question.name!r}")
    s.key("Escape")
    s.ui.gone(starts="确定删除这", role="label", timeout=5)
    check(os.path.getsize(huadan) == size, "records were deleted after Esc")
    if s.ui.find_all("删除话单：选择删除时间段", "label"):
        s.key("Escape")
        s.ui.gone("删除话单：选择删除时间段", "label", timeout=5)
    leave_to_the_keyboard(s)


def each_dialog_opens_and_closes_with_held_clicks(s):
    open_call_records(s)
    for button, heading, confirm in DIALOGS[:3]:
        s.click(button)
        s.ui.find(heading, "label", timeout=5)
        if button == "查看":
            s.click(confirm)  # runs the query and closes
        else:
            s.key("Escape")
        s.ui.gone(heading, "label", timeout=5)
    s.click("导出")
    s.ui.find("导出话单", "label", timeout=5)
    s.click("取消")
    s.ui.gone("导出话单", "label", timeout=5)
    s.click("返回系统管理")
    s.ui.find("设置类别", "push button", timeout=5)
    s.click("退出")
    s.ui.gone("设置类别", "push button", timeout=5)


def a_deletion_is_carried_out_with_held_clicks(s):
    open_call_records(s)
    huadan = os.path.join(s.data_dir, "huadan.dat")
    with open(huadan, "rb") as f:
        before = f.read()
    s.click("删除")
    s.ui.find("删除话单：选择删除时间段", "label", timeout=5)
    for name, text in (("年", time.strftime("%Y")), ("月", str(int(time.strftime("%m"))))):
        box = s.ui.find(name, "text", timeout=3)
        s.click_at(*box.centre)
        s.key("ctrl+a")
        s.type(text)
    s.click("确定删除")
    question = s.ui.find(starts="确定删除这", role="label", timeout=10)
    check("条记录" in question.name, f"the question reads {question.name!r}")
    s.click(starts="是", role="push button")
    s.ui.gone(starts="确定删除这", role="label", timeout=5)
    s.ui.find(starts="已删除", timeout=10)
    with open(huadan, "rb") as f:
        after = f.read()
    check(after != before, "huadan.dat is unchanged after a deletion that was confirmed")
    s.screenshot("deleted")
    s.click("返回系统管理")
    s.ui.find("设置类别", "push button", timeout=5)
    s.click("退出")
    s.ui.gone("设置类别", "push button", timeout=5)


def a_dialog_the_window_manager_minimises_comes_back(s):
    # A window manager draws its own buttons on a dialog; minimising it must not leave the console
    # held by a dialog no one sees. (Without a window manager nothing can minimise it.)
    open_call_records(s)
    s.tab_to("查看", "push button")
    s.key("Return")
    s.ui.find("查看话单：选择查询条件", "label", timeout=5)
    time.sleep(0.5)
    window = subprocess.run(["xdotool", "getactivewindow"], env=s.env, capture_output=True,
                            text=True).stdout.strip()
    if window:
        subprocess.run(["xdotool", "windowminimize", window], env=s.env, check=False)
    time.sleep(1.5)
    state = subprocess.run(["xprop", "-id", window, "WM_STATE"], env=s.env, capture_output=True,
                           text=True).stdout if window else ""
    check("Iconic" not in state, f"the dialog stays minimised: {state.strip()}")
    s.ui.find("查看话单：选择查询条件", "label", timeout=5)
    s.wait_focus("年", timeout=5)
    s.key("Escape")
    s.ui.gone("查看话单：选择查询条件", "label", timeout=5)
    leave_to_the_keyboard(s)


def statistics_stay_in_front_through_a_save(s):
    open_call_records(s)
    s.tab_to("话务统计", "push button")
    s.key("Return")
    s.ui.find("统计时段", "combo box", timeout=15)
    no_unnamed_controls(s, "statistics")
    # A fixed list: typed text goes nowhere, the box keeps its name and one of its choices.
    s.tab_to("统计时段", "combo box", back=True)
    s.type("q4")
    s.key("Return")
    time.sleep(0.3)
    check(not s.ui.find_all(name="q4"), "typed text became a choice of 统计时段")
    s.ui.find("统计时段", "combo box", timeout=3)
    s.tab_to("统计", "push button")
    s.key("Return")
    s.ui.find(starts="20", role="label", timeout=15)  # the totals line, from the first day
    # What the statistics draw where only they draw: their title and the label 统计时段.
    title = s.ui.find("话务统计", "label", timeout=3)
    label = s.ui.find("统计时段", "label", timeout=3)

    def statistics_in_front():
        return (s.pixels(title.x, title.y, title.width, title.height),
                s.pixels(label.x, label.y, label.width, label.height))

    drawn = statistics_in_front()
    s.tab_to("保存图表", "push button")
    s.key("Return")
    picture = os.path.join(s.work, "charts.png")
    s.file_dialog_answer(picture)
    wait_for(lambda: os.path.exists(picture), 10, what="the saved charts")
    s.ui.find("图表已保存", "label", timeout=5)
    time.sleep(0.5)
    check(statistics_in_front() == drawn, "the statistics are no longer in front after the save")
    # A held click on the statistics keeps them in front, with or without a window manager.
    s.click_at(*title.centre)
    time.sleep(0.5)
    s.ui.find("图表已保存", "label", timeout=3)
    check(statistics_in_front() == drawn, "a click sent the statistics behind")
    s.screenshot("statistics-saved")
    s.key("Escape")
    s.ui.find("话单列表", timeout=5)
    s.ui.gone("统计时段", "combo box", timeout=5)
    # With held clicks: open, close.
    s.click("话务统计")
    s.ui.find("统计时段", "combo box", timeout=10)
    s.click("关闭")
    s.ui.find("话单列表", timeout=5)
    leave_to_the_keyboard(s)


def the_journal_lists_are_fixed_and_named(s):
    s.ensure_read()
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.type(SWITCH_PASSWORD)
    s.key("Return")
    s.tab_to("事件记录", "push button")
    s.key("Return")
    s.ui.find("事件列表", timeout=10)
    for name in ("时间", "类型", "导出编码"):
        s.ui.find(name, "combo box", timeout=3)
    no_unnamed_controls(s, "journal")
    s.tab_to("类型", "combo box")
    # Typing picks an entry of the list, never text of its own.
    s.type("alarm")
    time.sleep(0.5)
    check(s.ui.focused() is not None and s.ui.focused().name == "类型",
          f"the 类型 box is read as {s.ui.focused()}")
    check(not s.ui.find_all(name="alarm", role="text"), "typed text stands in the 类型 box")
    s.screenshot("journal-kind")
    s.key("Escape")
    s.ui.find("设置类别", "push button", timeout=5)
    s.key("Escape")
    s.wait_focus(HINT, timeout=5)


if __name__ == "__main__":
    sys.exit(run([the_switch_is_read_and_a_call_recorded,
                  each_dialog_says_what_it_does_from_the_keyboard,
                  each_dialog_opens_and_closes_with_held_clicks,
                  a_deletion_is_carried_out_with_held_clicks,
                  a_dialog_the_window_manager_minimises_comes_back,
                  statistics_stay_in_front_through_a_save,
                  the_journal_lists_are_fixed_and_named], __doc__,
                 console_ini=f"[printer]\npdf={PDF}\n"))
