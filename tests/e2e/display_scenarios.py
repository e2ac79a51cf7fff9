#!/usr/bin/python3
"""The display schemes in a person's hands: 夜间 is chosen from the keyboard on the settings hub's
显示 panel, the whole console goes dark at once (the screen's mean luminance, read from its pixels,
a fifth of the standard look's or less), stays so after a restart, and 标准 comes back from the
keyboard as it was; a text size the screen cannot show is refused with a reason."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import check, focus_mark_share, run, wait_for  # noqa: E402

from desktop import SIMULATOR_SWITCH_PASSWORD as SWITCH_PASSWORD  # noqa: E402
HINT = "输入号码或名称，回车呼叫"
CHOSEN = "（已选）"


def linear(v):
    v /= 255.0
    return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4


LINEAR = [linear(v) for v in range(256)]


def mean_luminance(s):
    """The mean relative luminance of the whole screen, as its pixels send it."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=s.env,
                         capture_output=True, check=True).stdout
    total = 0.0
    for i in range(0, len(raw) - 2, 3):
        total += 0.2126 * LINEAR[raw[i]] + 0.7152 * LINEAR[raw[i + 1]] + 0.0722 * LINEAR[raw[i + 2]]
    return total / (len(raw) // 3)


def ini_value(s, key):
    with open(os.path.join(s.data_dir, "console.ini"), encoding="utf-8") as f:
        section = None
        for line in f:
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = line[1:-1]
            elif "=" in line and f"{section}/{line.split('=', 1)[0].strip()}" == key:
                return line.split("=", 1)[1].strip()
    return None


def open_display_panel(s):
    """F11, the switch password, Enter; Tab to 显示 and Enter: the focus waits on the scheme in use."""
    s.open_hub()
    s.tab_to("显示", "push button")
    s.key("Return")
    return s.wait_focus(starts="显示方案", timeout=5)


def back_to_the_keyboard(s):
    # Esc closes the panel, the next Esc leaves the hub.
    s.key("Escape")
    s.wait_focus("显示", timeout=5)
    s.key("Escape")
    s.ui.gone("设置类别", "push button", timeout=5)
    s.wait_focus(HINT, timeout=5)


def choose(s, name):
    """Tab (or Shift+Tab) to the scheme button and Enter; it then reads as chosen."""
    focused = s.ui.focused()
    order = ["显示方案标准", "显示方案夜间", "显示方案高对比度"]
    here = next((i for i, n in enumerate(order) if focused.name.startswith(n)), 0)
    s.tab_to(name, "push button", back=order.index(name) < here)
    s.key("Return")
    s.wait_focus(name + CHOSEN, timeout=5)


def night_is_chosen_from_the_keyboard_and_kept_after_a_restart(s):
    s.ensure_read()
    keyboard_day = mean_luminance(s)
    panel = open_display_panel(s)
    check(panel.name == "显示方案标准" + CHOSEN, f"the focus is on {panel.name!r}")
    check(not s.unnamed_controls(), f"controls without a name: {s.unnamed_controls()}")
    hub_day = mean_luminance(s)
    s.screenshot("display-panel-standard")
    choose(s, "显示方案夜间")
    # At once, on the screen in front: no restart, no other screen opened.
    hub_night = wait_for(lambda: (lambda m: m if m <= hub_day / 5 else None)(mean_luminance(s)),
                         3.0, what=f"the hub darker than a fifth of {hub_day:.4f}")
    s.screenshot("display-panel-night")
    # The focus ring, drawn again over the new ground, still stands out 3:1 from it.
    chosen = s.ui.focused()
    share = focus_mark_share(s, chosen, away=("shift+Tab",))
    check(share >= 0.8, f"only {share:.0%} of the band around {chosen.name} changes by 3:1")
    s.tab_to("显示方案夜间" + CHOSEN, "push button")
    check(ini_value(s, "display/scheme") == "night",
          f"console.ini keeps {ini_value(s, 'display/scheme')!r}")
    back_to_the_keyboard(s)
    keyboard_night = mean_luminance(s)
    print(f"     mean luminance: keyboard {keyboard_day:.4f} → {keyboard_night:.4f}, "
          f"hub {hub_day:.4f} → {hub_night:.4f}", flush=True)
    check(keyboard_night <= keyboard_day / 5,
          f"keyboard at {keyboard_night:.4f}, more than a fifth of {keyboard_day:.4f}")

    s.restart_console()
    s.wait_focus(HINT, timeout=15)
    s.ensure_read()
    restarted = mean_luminance(s)
    s.screenshot("keyboard-night-after-restart")
    check(restarted <= keyboard_day / 5,
          f"after a restart the keyboard is at {restarted:.4f} (标准 {keyboard_day:.4f})")

    open_display_panel(s)
    check(s.ui.focused().name == "显示方案夜间" + CHOSEN, f"the focus is on {s.ui.focused()}")
    choose(s, "显示方案标准")
    back_to_the_keyboard(s)
    again = mean_luminance(s)
    check(abs(again - keyboard_day) <= 0.02 * keyboard_day,
          f"标准 again at {again:.4f}, first {keyboard_day:.4f}")
    check(ini_value(s, "display/scheme") == "standard", "console.ini keeps standard")


def a_text_size_the_screen_cannot_show_is_refused(s):
    open_display_panel(s)
    s.tab_to("文字大小200%", "push button")
    s.key("Return")
    note = wait_for(lambda: s.ui.find_all(starts="文字大小200%在此屏幕"), 3.0,
                    what="the note that 200 % does not fit")
    check("1024×768" in note[0].name, f"the note reads {note[0].name!r}")
    check(s.ui.find_all("文字大小100%" + CHOSEN, "push button"), "100 % is no longer chosen")
    check(ini_value(s, "display/textSize") in (None, "100"),
          f"console.ini keeps textSize {ini_value(s, 'display/textSize')!r}")
    back_to_the_keyboard(s)


def the_display_panel_works_with_held_clicks(s):
    s.ensure_read()
    day = mean_luminance(s)
    s.key("F11")
    s.wait_focus("系统管理密码", timeout=5)
    s.type(SWITCH_PASSWORD)
    s.key("Return")
    s.click("显示")
    s.click("显示方案高对比度")
    s.ui.find("显示方案高对比度" + CHOSEN, "push button", timeout=5)
    check(ini_value(s, "display/scheme") == "contrast", "console.ini keeps contrast")
    s.screenshot("display-panel-contrast")
    s.click("显示方案标准")
    s.ui.find("显示方案标准" + CHOSEN, "push button", timeout=5)
    s.click("退出")
    s.ui.gone("设置类别", "push button", timeout=5)
    s.wait_focus(HINT, timeout=5)
    again = mean_luminance(s)
    check(abs(again - day) <= 0.02 * day, f"标准 again at {again:.4f}, first {day:.4f}")


if __name__ == "__main__":
    sys.exit(run([night_is_chosen_from_the_keyboard_and_kept_after_a_restart,
                  a_text_size_the_screen_cannot_show_is_refused,
                  the_display_panel_works_with_held_clicks], __doc__))
