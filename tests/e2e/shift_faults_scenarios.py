#!/usr/bin/python3
"""Faults met in a shift: an unanswered alarm leaves its trace, F8 then Enter calls the newest call
not yet returned, a busy line is no outage, the call after a cleared duty takes line 0, a silent
console says so, an export ends with the console operable and Qt's dialogs in Chinese, and the
switch password of a partial read ends the console with one journal line per try."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, run, wait_for  # noqa: E402

KEY_FRAME = 0xF1
from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
ALARM_MISSED, LINK_LOST, EXIT_REFUSED, EXIT, EXPORTED = 30, 10, 27, 28, 35


def journal(s, kind):
    """Details of the journal's events of one kind, after the writer's flush (within 2 s)."""
    time.sleep(2.5)
    db = sqlite3.connect(os.path.join(s.data_dir, "journal.db"))
    try:
        return [r[0] for r in db.execute("SELECT detail FROM events WHERE kind = ? ORDER BY id",
                                         (kind,))]
    finally:
        db.close()


def missed_calls(s):
    path = os.path.join(s.data_dir, "missed_calls.jsonl")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def hide_missed_calls(s):
    if s.ui.find_all("隐藏", "push button"):
        s.click("隐藏")
        s.ui.gone("隐藏", "push button", timeout=3)


def the_switch_is_read(s):
    s.read_switch()


def an_alarm_nobody_answers_becomes_a_missed_alarm(s):
    # The caller's text first, then the port's alarm state: the alarm state is no answer.
    for command in ("status", "call-number 9 8009", "sleep 300", "state 9 8", "sleep 4000",
                    "state 9 0"):
        s.sim.command(command)
    wait_for(lambda: any(c.get("alarm") for c in missed_calls(s)), 15,
             what="the unanswered alarm in missed_calls.jsonl")
    entry = s.ui.find(starts="报警", role="label", timeout=5)
    check("8009" in entry.name, f"the list shows {entry.name}")
    s.screenshot("missed-alarm")
    check(journal(s, ALARM_MISSED), "no 报警未接 in the journal")
    hide_missed_calls(s)


def f8_then_enter_calls_the_newest_call_not_yet_returned(s):
    s.sim.command("scenario missed-call 3 8003")
    wait_for(lambda: len(missed_calls(s)) == 2, 10, what="the missed call of port 3")
    mark = s.sim.mark()
    s.key("F8")
    s.key("Return")
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME), 5, what="the call-back")
    check(frames[0][2:5] == bytes([0, 0, 3]), f"called back {frames[0].hex(' ')}")
    s.key("Escape")
    s.sim.command("scenario missed-call 4 8004")
    time.sleep(4)
    s.sim.command("scenario missed-call 5 8005")
    wait_for(lambda: len(missed_calls(s)) == 4, 10, what="two more missed calls")
    mark = s.sim.mark()
    s.key("F8")
    s.key("Return")
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME), 5, what="the second call-back")
    check(frames[0][2:5] == bytes([0, 0, 5]), f"F8 then Enter called {frames[0].hex(' ')}")
    # The entry of port 3 was returned: Enter asks first, Escape dials nothing.
    mark = s.sim.mark()
    s.key("Up", "Up")
    s.key("Return")
    s.ui.find(starts="此来电已于", timeout=5)
    s.screenshot("call-again-question")
    s.key("Escape")
    s.ui.gone(starts="此来电已于", timeout=3)
    time.sleep(0.5)
    check(not s.sim.frames_since(mark, KEY_FRAME), "a returned call was dialled without asking")
    s.key("Escape")
    hide_missed_calls(s)


def a_busy_line_is_no_outage(s):
    # An extension test's results fill the line for seconds; the heartbeats wait behind them.
    s.sim.command("scenario test-results 0 223")
    s.sim.command("scenario test-results 0 223")
    time.sleep(14)
    check(not journal(s, LINK_LOST), "an outage was journaled while frames kept coming")
    s.ui.find("通信正常", timeout=3)


def the_call_after_a_cleared_duty_takes_line_zero(s):
    for command in ("status", "duty 12", "sleep 300", "call-number 5 8005", "reset", "state 5 4",
                    "sleep 300", "duty off", "call-number 7 8007", "state 7 4"):
        s.sim.command(command)
    line = wait_for(lambda: s.ui.find_all(starts="8007", role="label"), 5, what="the new call")[0]
    frame = s.ui.find("呼叫显示区", timeout=3)
    # Line 0 starts 16 % of the way down the frame, line 1 at 29 %.
    check(line.y < frame.y + 0.22 * frame.height,
          f"the call shows at y {line.y} in the frame {frame}: not on line 0")
    s.screenshot("call-display-after-duty")
    for command in ("state 5 0", "state 7 0"):
        s.sim.command(command)
    time.sleep(1.5)
    hide_missed_calls(s)


def a_silent_console_says_so(s):
    # The virtual desktop has no sound device, unless a sound server runs for this user.
    if shutil.which("pactl") and subprocess.run(["pactl", "info"], capture_output=True).returncode == 0:
        print("     (a sound server runs here: nothing to see)")
        return
    s.ui.find(starts="声音无法播放", timeout=40)
    s.screenshot("silent-console")


def an_export_ends_with_the_console_operable(s):
    s.read_switch()  # the management password is the switch's
    s.key("F11")
    for digit in SWITCH_PASSWORD:
        s.click(digit)
    s.click("确定")
    s.click("通话记录")
    s.click("导出")
    dialog = s.ui.find("导出话单", timeout=5)
    inside = [b for b in s.ui.find_all("导出", "push button")
              if dialog.x <= b.x < dialog.x + dialog.width and dialog.y <= b.y < dialog.y + dialog.height]
    check(inside, "the export dialog has no 导出 button")
    s.click_at(*inside[0].centre)
    s.ui.find(role="dialog", name="导出", timeout=10)
    english = [n.name for n in s.ui.find_all() if n.name in ("Look in:", "File name:", "Cancel",
                                                             "Save", "Files of type:")]
    check(not english, f"the file dialog speaks English: {english}")
    s.screenshot("export-file-dialog")
    target = os.path.join(s.work, "records-export.csv")
    s.key("ctrl+a")
    s.type(target)
    s.key("Return")
    s.ui.find(starts="已导出", timeout=15)
    time.sleep(1.5)  # longer than the progress box's delayed show
    check(not s.ui.find_all(starts="正在导出话单"), "the progress box came up with the result")
    s.screenshot("export-result")
    s.key("Return")
    s.ui.gone(starts="已导出", timeout=3)
    check(os.path.exists(target), "no export file")
    check(journal(s, EXPORTED), "the export is not journaled")
    s.click("返回系统管理")
    s.ui.find("通话记录", "push button", timeout=5)
    s.restart_console()


def the_switch_password_of_a_partial_read_ends_the_console(s):
    s.restart_console()
    for slot in range(8, 18):  # ten slot frames, then the system frame with the password
        s.sim.command(f"send F8 {slot:02X} 11 00 00 00 00 00 00 00 00 FF")
    s.sim.command("send F7 00 08 0A " + "00 " * 21 + "12 34 56 FF")
    time.sleep(2)
    refused_before = len(journal(s, EXIT_REFUSED))
    s.key("ctrl+q")
    s.ui.find("退出需输入密码", "label", timeout=5)
    s.type("999999")
    s.key("Return")
    check(not s.console_ended(1), "a wrong password ended the console")
    check(len(journal(s, EXIT_REFUSED)) == refused_before + 1, "one wrong try is not one line")
    s.type(SWITCH_PASSWORD)
    s.key("Return")
    check(s.console_ended(10), "the switch password of the partial read did not end the console")
    check(len(journal(s, EXIT_REFUSED)) == refused_before + 1, "the right password was journaled wrong")
    check(journal(s, EXIT), "no exit in the journal")
    s.start_console()


if __name__ == "__main__":
    sys.exit(run([the_switch_is_read,
                  an_alarm_nobody_answers_becomes_a_missed_alarm,
                  f8_then_enter_calls_the_newest_call_not_yet_returned,
                  a_busy_line_is_no_outage,
                  the_call_after_a_cleared_duty_takes_line_zero,
                  a_silent_console_says_so,
                  an_export_ends_with_the_console_operable,
                  the_switch_password_of_a_partial_read_ends_the_console], __doc__))
