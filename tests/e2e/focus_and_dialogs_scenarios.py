#!/usr/bin/python3
"""The keyboard never goes dead: function keys and Tab answer from the start and after every
dialog, the key map fits the screen and passes on the key that closes it, Tab leaves tables, the
exit dialog says what it wants without a window manager, and no password stays in a box."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, run, wait_for  # noqa: E402

KEY_FRAME = 0xF1
from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
HINT = "输入号码或名称，回车呼叫"


def function_key_frames(s, key, index):
    """Presses a function key (F1..F4) on the keyboard and expects its one key frame."""
    mark = s.sim.mark()
    s.key(key)
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME), 3.0,
                      what=f"the frame of {key} (is the keyboard dead?)")
    check(frames[0][2:5] == bytes([4, 6, index]), f"{key} sent {frames[0].hex(' ')}")


def function_keys_and_tab_answer_at_start_without_a_click(s):
    # Nothing has been clicked since the console started.
    function_key_frames(s, "F1", 0)
    s.key("F12")
    s.ui.find("键位表", timeout=3)
    s.key("Escape")
    s.ui.gone("键位表", timeout=3)
    focused = s.ui.focused()
    check(focused is not None and focused.name == HINT, f"the quick entry has not the focus: {focused}")
    s.key("Tab")
    moved = wait_for(lambda: (lambda f: f if f is not None and f.name != HINT else None)(s.ui.focused()),
                     3.0, what="Tab to move the focus away from the quick entry")
    # Esc on a key is the quick entry's: it takes the focus back.
    s.key("Escape")
    wait_for(lambda: (lambda f: f is not None and f.name == HINT)(s.ui.focused()), 3.0,
             what=f"Esc to bring the focus back from {moved}")
    s.screenshot("start-keys")


def the_exit_dialog_reads_the_same_with_and_without_a_window_manager(s):
    s.key("ctrl+q")
    title = s.ui.find("退出需输入密码", "label", timeout=5)
    box = s.ui.find("退出密码", "password text", timeout=3)
    check(title.y + title.height <= box.y, f"the title {title} is not above the box {box}")
    # The words are drawn: white pixels in the band where the label lies.
    band = s.pixels(title.x, title.y, title.width, title.height)
    white = sum(1 for colour in band.values() if colour == "FFFFFF")
    check(white >= 30, f"only {white} white pixels where the title should be drawn")
    s.screenshot("exit-dialog")
    # A wrong password is refused and leaves nothing in the box; Esc then closes the dialog.
    s.type("999")
    s.key("Return")
    wait_for(lambda: s.ui.find("退出密码", "password text").text == "", 3.0, what="the box to empty")
    s.type("12")
    s.key("Escape")
    s.ui.gone("退出需输入密码", "label", timeout=3)
    # The keyboard takes the keys again at once, without a click; the box is empty next time.
    function_key_frames(s, "F2", 1)
    s.key("ctrl+q")
    box = s.ui.find("退出密码", "password text", timeout=5)
    check(box.text == "", f"the exit password box still holds {box.text!r}")
    s.key("Escape")
    s.ui.gone("退出需输入密码", "label", timeout=3)
    function_key_frames(s, "F3", 2)


def the_key_map_fits_and_passes_on_the_closing_key(s):
    s.key("F12")
    overlay = s.ui.find("键位表", timeout=3)
    text = s.ui.find(role="label", starts="F1\t", timeout=3)
    check(0 <= overlay.x and overlay.x + overlay.width <= 1024 and 0 <= overlay.y
          and overlay.y + overlay.height <= 768, f"the key map {overlay} is not on the screen")
    check(overlay.x <= text.x and text.x + text.width <= overlay.x + overlay.width
          and overlay.y <= text.y and text.y + text.height <= overlay.y + overlay.height,
          f"the table {text} is cut by the key map's frame {overlay}")
    for entry in ("Ctrl+Q", "PageDown", "Esc"):
        check(entry in text.name, f"{entry} is not in the key map")
    s.screenshot("key-map")
    # A digit closes the table and is typed like the others.
    s.type("8035")
    s.ui.gone("键位表", timeout=3)
    check(s.quick_entry().text == "8035", f"the quick entry holds {s.quick_entry().text!r}")
    # Esc and F12 only close it.
    for closing in ("Escape", "F12"):
        s.key("F12")
        s.ui.find("键位表", timeout=3)
        s.key(closing)
        s.ui.gone("键位表", timeout=3)
        check(s.quick_entry().text == "8035", f"{closing} changed the entry to {s.quick_entry().text!r}")
    s.key("Escape")


def text_box(s):
    """The one text box of the screen in front (the overview's password box)."""
    return wait_for(lambda: next(iter(s.ui.find_all(role="text") + s.ui.find_all(role="password text")), None),
                    5.0, what="a text box")


def backup_leaves_no_password_and_tab_leaves_the_journal_table(s):
    s.read_switch()
    s.key("F11")
    box = text_box(s)
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.click("备份配置")
    # Qt's own file dialog: the name is typed, Enter saves.
    archive = os.path.join(s.work, "backup.tar")
    wait_for(lambda: s.ui.find_all(role="dialog") or s.ui.find_all(role="file chooser"), 10,
             what="the file dialog")
    time.sleep(0.5)
    s.key("ctrl+a")
    s.type(archive)
    s.key("Return")
    wait_for(lambda: os.path.exists(archive), 10, what="the backup archive")
    s.ui.find(starts="配置已备份到", timeout=5)
    wait_for(lambda: text_box(s).text == "", 3.0,
             what="the overview's password box to be emptied after the backup")
    s.screenshot("after-backup")
    # The same password opens system management; the journal's table lets Tab go.
    s.click_at(*box.centre)
    s.type(SWITCH_PASSWORD)
    s.click("确定")
    s.click("事件记录")
    table = s.ui.find("事件列表", timeout=5)
    s.click_at(table.x + table.width // 2, table.y + 40)
    in_table = ("table", "table cell")
    wait_for(lambda: (lambda f: f is not None and f.role in in_table)(s.ui.focused()), 3.0,
             what="the journal table to take the focus")
    s.key("Tab")
    left = wait_for(lambda: (lambda f: f if f is not None and f.role not in in_table else None)(s.ui.focused()),
                    3.0, what="Tab to leave the journal table")
    s.key("shift+Tab")
    wait_for(lambda: (lambda f: f is not None and f.role in in_table)(s.ui.focused()), 3.0,
             what=f"Shift+Tab to come back to the table from {left}")
    s.key("ctrl+Tab")
    time.sleep(0.3)
    s.ui.find("事件列表", timeout=3)
    focused = s.ui.focused()
    check(focused is not None and focused.name not in ("设置类别", "设置名称"),
          f"Ctrl+Tab took the focus to the screen behind: {focused}")
    s.screenshot("journal-tab")


if __name__ == "__main__":
    sys.exit(run([function_keys_and_tab_answer_at_start_without_a_click,
                  the_exit_dialog_reads_the_same_with_and_without_a_window_manager,
                  the_key_map_fits_and_passes_on_the_closing_key,
                  backup_leaves_no_password_and_tab_leaves_the_journal_table], __doc__))
