#!/usr/bin/python3
"""Every click on the keyboard screen counts: a held press on a port key, a function key or a page
button sends exactly one key frame (0xF1), whatever the hold time and wherever the focus was."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, check, run, wait_for  # noqa: E402

KEY_FRAME = 0xF1
PAGES = ["第一页", "第二页", "第三页", "第四页", "第五页", "第六页"]
# Drawn function keys that send a frame, with their index in the frame (the others open screens).
FUNCTION_KEYS = [("调度1", 0), ("会 议", 1), ("发 言", 2), ("组 呼", 3), ("调度2", 7)]
HOLDS = [0.0, 0.05, 0.09, 0.12, 0.15, 0.4, 1.0]


def port_of(frame):
    return frame[2] * 100 + frame[3] * 10 + frame[4]


def one_frame_after(s, press, what):
    """Runs press() and returns the one 0xF1 frame it sent; fails on none or on more than one."""
    mark = s.sim.mark()
    press()
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME), 3.0, what=f"a key frame from {what}")
    time.sleep(0.3)  # a second frame from the same press would be here by now
    frames = s.sim.frames_since(mark, KEY_FRAME)
    check(len(frames) == 1, f"{what} sent {len(frames)} key frames: {[f.hex(' ') for f in frames]}")
    return frames[0]


def places(s):
    """Where keys 0, 1, 9, 42 and 79 and the page buttons are (the same on every page), found
    once: a key in a call shows "通话中" instead of its number."""
    if not hasattr(s, "key_places"):
        s.read_switch()
        s.click(starts=PAGES[0])
        s.key_places = {k: s.port_key(str(8000 + k)).centre for k in (0, 1, 9, 42, 79)}
        s.page_places = [s.ui.find(role="push button", starts=caption).centre for caption in PAGES]
    return s.key_places, s.page_places


def key_zero_of_every_page_with_held_presses(s):
    keys, pages = places(s)
    for page in range(len(PAGES)):
        for hold in (HOLDS[page % len(HOLDS)], 1.0 if page % 2 else 0.0):
            s.click_at(*pages[page], hold=hold)
            s.ui.find(f"第 {page + 1} 页", timeout=3)
            frame = one_frame_after(s, lambda: s.click_at(*keys[0], hold=hold),
                                    f"key 0 of page {page + 1} held {hold:.2f} s")
            check(port_of(frame) == page * 80,
                  f"key 0 of page {page + 1} sent port {port_of(frame)}, not {page * 80}")


def other_keys_and_function_keys_with_every_hold(s):
    keys, pages = places(s)
    s.click_at(*pages[0])
    for i, key in enumerate((1, 9, 42, 79)):
        for hold in HOLDS[i::2]:
            frame = one_frame_after(s, lambda: s.click_at(*keys[key], hold=hold),
                                    f"key {key} held {hold:.2f} s")
            check(port_of(frame) == key, f"key {key} sent port {port_of(frame)}")
    for i, (caption, index) in enumerate(FUNCTION_KEYS):
        for hold in (HOLDS[i], HOLDS[-1 - i]):
            frame = one_frame_after(s, lambda: s.click(caption, hold=hold),
                                    f"function key {caption} held {hold:.2f} s")
            check(frame[2:5] == bytes([4, 6, index]), f"{caption} sent {frame.hex(' ')}")


def key_zero_after_focus_was_elsewhere(s):
    keys, pages = places(s)
    s.click_at(*pages[0])
    # The focus in the quick entry with something typed, then taken back with Esc.
    s.click("输入号码或名称，回车呼叫", role="text")
    s.type("80")
    s.key("Escape")
    one_frame_after(s, lambda: s.click_at(*keys[0]), "key 0 after typing in the quick entry")
    # A click on the screen's blank ground (the call display's frame) first.
    ground = s.ui.find("呼叫显示区")
    s.click_at(ground.x + ground.width // 2, ground.y + ground.height - 4)
    one_frame_after(s, lambda: s.click_at(*keys[0]), "key 0 after a click on the screen's ground")
    # Twice in a row, quickly, as a person repeats a key that seemed not to answer.
    one_frame_after(s, lambda: s.click_at(*keys[0], hold=0.09), "key 0 pressed again")
    one_frame_after(s, lambda: s.click_at(*keys[0], hold=0.0), "key 0 pressed a third time")
    # After the missed-call list was opened and closed from the keyboard.
    s.key("F8")
    s.key("Escape")
    one_frame_after(s, lambda: s.click_at(*keys[0]), "key 0 after the missed-call list")
    # The quick entry still takes what is typed once the keys were clicked.
    s.type("8035")
    entry = s.quick_entry()
    check(entry.text == "8035", f"the quick entry holds {entry.text!r} after typing 8035")
    s.key("Escape")


if __name__ == "__main__":
    sys.exit(run([key_zero_of_every_page_with_held_presses,
                  other_keys_and_function_keys_with_every_hold,
                  key_zero_after_focus_was_elsewhere], __doc__))
