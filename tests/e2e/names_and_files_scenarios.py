#!/usr/bin/python3
"""Names, files and calls in a person's hands: a key press answers a ringing port (no missed call),
port names come in from a GBK sheet keyed by 号码 and go out again, and the backup and restore of
the overview run from the keyboard alone, each dialog saying what it does."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, run, wait_for  # noqa: E402

from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
HINT = "输入号码或名称，回车呼叫"
NAME_FRAME = 0xF6
KEY_FRAME = 0xF1


def missed_calls(s):
    path = os.path.join(s.data_dir, "missed_calls.jsonl")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def no_unnamed_controls(s, where):
    unnamed = s.unnamed_controls()
    check(not unnamed, f"{where}: controls without a name: {unnamed}")


def the_switch_is_read(s):
    s.key("F10")
    s.port_key("8000", timeout=30)


def a_key_press_answers_a_ringing_port(s):
    s.ensure_read()
    before = len(missed_calls(s))
    key = s.port_key("8020")
    s.sim.command("scenario incoming-number 20 8020")
    s.ui.find(starts="8020", role="label", timeout=10)
    mark = s.sim.mark()
    s.type("8020")
    s.key("Return")
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME), 5, what="the key frame")
    check(frames[0][2:5] == bytes([0, 2, 0]), f"pressed {frames[0].hex(' ')}")
    # The switch answers: the key shows the call, and the call is no missed call.
    wait_for(lambda: s.ui.find_all(role="push button", starts="通话中"), 5,
             what="the key of 8020 to show 通话中")
    in_call = s.ui.find(role="push button", starts="通话中")
    check((in_call.x, in_call.y) == (key.x, key.y), f"another key shows the call: {in_call}")
    time.sleep(3)
    check(len(missed_calls(s)) == before, f"the answered call was listed as missed: {missed_calls(s)}")
    check(not s.ui.find_all("隐藏", "push button"), "the missed-call list came up for an answered call")
    # A second press ends the call.
    s.type("8020")
    s.key("Return")
    s.port_key("8020", timeout=5)
    s.key("Escape")


def f8_names_the_missed_call_enter_will_call_back(s):
    before = len(missed_calls(s))
    s.sim.command("scenario missed-call 3 8003")
    wait_for(lambda: len(missed_calls(s)) == before + 1, 15, what="the missed call of port 3")
    s.key("F8")
    focused = s.wait_focus(starts="未接记录：", timeout=5)
    check("8003" in focused.name, f"the list is read as {focused.name!r}")
    no_unnamed_controls(s, "missed calls")
    s.key("Escape")
    s.wait_focus(HINT, timeout=5)
    # With held clicks: the button opens the list, 隐藏 closes it.
    s.click(starts="未接记录", role="push button")
    s.ui.find("隐藏", "push button", timeout=5)
    s.click("隐藏")
    s.ui.gone("隐藏", "push button", timeout=5)


def names_come_in_from_a_gbk_sheet_keyed_by_number(s):
    sheet = os.path.join(s.work, "names.csv")
    with open(sheet, "wb") as f:
        f.write("号码,名称,备注\r\n8004,调度室,值班\r\n8005,机房,\r\n,,\r\n".encode("gbk"))
    s.open_hub()
    s.tab_to("设置名称", "push button")
    s.key("Return")
    s.ui.find("名称", timeout=10)
    s.tab_to("导入", "push button")
    s.key("Return")
    s.file_dialog_answer(sheet)
    s.ui.find("导入分机名称", "label", timeout=10)
    s.ui.find("将修改2个端口的名称", "label", timeout=5)
    no_unnamed_controls(s, "names import")
    s.screenshot("names-import")
    mark = s.sim.mark()
    s.key("Return")  # 确认导入, the default
    wait_for(lambda: len(s.sim.frames_since(mark, NAME_FRAME)) == 2, 10, what="two name frames")
    s.ui.find("已存储并发送2个名称", "label", timeout=5)
    s.key("Escape")
    s.ui.gone("导入分机名称", "label", timeout=5)
    # Again with held clicks: 导入, the sheet, 确认导入, 关闭.
    again = os.path.join(s.work, "names2.csv")
    with open(again, "wb") as f:
        f.write("号码,名称\r\n8006,值班\r\n".encode("gbk"))
    s.click("导入")
    s.file_dialog_answer(again)
    s.ui.find("将修改1个端口的名称", "label", timeout=10)
    mark = s.sim.mark()
    s.click("确认导入")
    wait_for(lambda: len(s.sim.frames_since(mark, NAME_FRAME)) == 1, 10, what="one name frame")
    s.click("关闭")
    s.ui.gone("导入分机名称", "label", timeout=5)
    # And out again: the sheet of every port, from the keyboard.
    s.tab_to("导出", "push button")
    s.key("Return")
    out = os.path.join(s.work, "exported.csv")
    s.file_dialog_answer(out)
    wait_for(lambda: os.path.exists(out), 10, what="the exported names")
    with open(out, encoding="utf-8-sig") as f:
        text = f.read()
    check("8004,5,调度室" in text, "the imported name is not in the export")
    s.key("Escape")
    s.ui.find("设置类别", "push button", timeout=5)
    s.key("Escape")
    s.wait_focus(HINT, timeout=5)


def backup_and_restore_run_from_the_keyboard(s):
    s.ensure_read()
    archive = os.path.join(s.work, "backup.tar")
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.type(SWITCH_PASSWORD)
    s.tab_to("备份配置", "push button")
    s.key("Return")
    s.file_dialog_answer(archive)
    wait_for(lambda: os.path.exists(archive), 10, what="the backup archive")
    s.ui.find(starts="配置已备份到", timeout=5)
    s.tab_to("系统管理密码")
    s.type(SWITCH_PASSWORD)
    s.tab_to("恢复配置", "push button")
    s.key("Return")
    s.file_dialog_answer(archive)
    s.ui.find(starts="配置已恢复", timeout=10)
    s.screenshot("restored")
    s.key("Escape")
    s.wait_focus(HINT, timeout=5)


def answer_file_dialog_with_clicks(s, path, accept):
    """Qt's file dialog worked with the mouse: a held click in the name box, the path typed, a held
    click on its accept button."""
    wait_for(lambda: s.ui.find_all(role="dialog") or s.ui.find_all(role="file chooser"), 10,
             what="the file dialog")
    time.sleep(0.6)
    box = s.ui.focused()
    check(box is not None and box.role == "text", f"the file dialog's focus is on {box}")
    s.click_at(*box.centre)
    s.key("ctrl+a")
    s.type(path)
    s.click(starts=accept, role="push button")


def names_export_and_restore_run_with_held_clicks(s):
    s.ensure_read()
    s.key("F11")
    box = s.ui.find("系统管理密码", timeout=5)
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.click("确定")
    s.ui.find("设置类别", "push button", timeout=5)
    s.click("设置名称")
    s.ui.find("导出", "push button", timeout=10)
    out = os.path.join(s.work, "exported-by-mouse.csv")
    s.click("导出")
    answer_file_dialog_with_clicks(s, out, "保存")
    wait_for(lambda: os.path.exists(out), 10, what="the names exported with the mouse")
    with open(out, encoding="utf-8-sig") as f:
        check("8004,5,调度室" in f.read(), "the exported sheet lacks the imported name")
    s.click(starts="返回", role="push button")
    s.ui.find("设置类别", "push button", timeout=5)
    s.click("退出")
    s.ui.gone("设置类别", "push button", timeout=5)
    # The restore of the backup made from the keyboard, with the mouse.
    archive = os.path.join(s.work, "backup.tar")
    check(os.path.exists(archive), "the keyboard scenario left no backup to restore")
    s.key("F11")
    box = s.ui.find("系统管理密码", timeout=5)
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.click("恢复配置")
    answer_file_dialog_with_clicks(s, archive, "打开")
    s.ui.find(starts="配置已恢复", timeout=10)
    s.screenshot("restored-by-mouse")
    s.click("退出")
    s.wait_focus(HINT, timeout=5)


if __name__ == "__main__":
    sys.exit(run([the_switch_is_read,
                  a_key_press_answers_a_ringing_port,
                  f8_names_the_missed_call_enter_will_call_back,
                  names_come_in_from_a_gbk_sheet_keyed_by_number,
                  backup_and_restore_run_from_the_keyboard,
                  names_export_and_restore_run_with_held_clicks], __doc__))
