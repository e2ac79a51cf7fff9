#!/usr/bin/python3
"""Faults a dispatcher met during a shift, tried again the way a person meets them.

The real dispatch-console and switch-sim run under a virtual X display, once without a window
manager (the kiosk session) and once under openbox. The console is driven only through X input
with a person's timing (xdotool: a button held about a tenth of a second, keys typed with small
pauses); what happened is read back from the line (what the simulator received), the files the
console keeps, the accessibility tree and the screen.

    shift_faults_e2e.py BUILD_DIR [SCENARIO...]

Exits 77 (skipped) when a display tool is missing, 1 when a scenario fails.
"""

import contextlib
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
TOOLS = ["Xvfb", "xdotool", "openbox", "dbus-run-session", "import"]


def human_pause(low=0.06, high=0.14):
    time.sleep(random.uniform(low, high))


class Switch:
    """switch-sim on a pseudo-terminal; every line it prints is kept."""

    def __init__(self, build, extra=()):
        self.proc = subprocess.Popen([os.path.join(build, "bin", "switch-sim"), *extra],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True, bufsize=1)
        first = self.proc.stdout.readline().strip()
        assert first.startswith("console-side: "), first
        self.path = first.split(": ", 1)[1]
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def say(self, *commands):
        for command in commands:
            self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def received(self, prefix):
        """Frames the console wrote, as upper-case hex, that start with prefix."""
        with self.lock:
            return [l[3:] for l in self.lines if l.startswith("rx ") and l[3:].startswith(prefix)]

    def stop(self):
        self.proc.kill()
        self.proc.wait()


class Console:
    """The real console in a fresh data directory, on the simulator's line."""

    def __init__(self, build, switch, data, env):
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, "console.ini"), "w", encoding="utf-8") as ini:
            ini.write(f"[serial]\nport1={switch.path}\n")
        # An existing (empty) missed-call file: no first-start notice in front of what is checked.
        open(os.path.join(data, "missed_calls.jsonl"), "a").close()
        self.data = data
        self.err_path = os.path.join(data, "console.err")
        self.err = open(self.err_path, "w")
        self.proc = subprocess.Popen(
            [os.path.join(build, "bin", "dispatch-console"), "--data-dir", data],
            cwd=os.path.join(build, "bin"), env=env, stdout=subprocess.DEVNULL, stderr=self.err)
        deadline = time.time() + 30
        while time.time() < deadline:
            with open(self.err_path, encoding="utf-8", errors="replace") as f:
                if any(l.startswith("ready ") for l in f):
                    break
            assert self.proc.poll() is None, "the console ended at start"
            time.sleep(0.1)
        else:
            raise AssertionError("the console never became ready")
        time.sleep(1.0)

    def journal(self, kind=None):
        """Rows of journal.db as (kind, detail), once the writer had time to flush (< 2 s)."""
        time.sleep(2.5)
        db = sqlite3.connect(os.path.join(self.data, "journal.db"))
        try:
            columns = [r[1] for r in db.execute("PRAGMA table_info(events)")]
            detail = "detail" if "detail" in columns else columns[-1]
            rows = db.execute(f"SELECT kind, {detail} FROM events ORDER BY rowid").fetchall()
        finally:
            db.close()
        return [r for r in rows if kind is None or r[0] == kind]

    def missed_calls(self):
        with open(os.path.join(self.data, "missed_calls.jsonl"), encoding="utf-8") as f:
            return [json.loads(l) for l in f if l.strip()]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.err.close()


class Screen:
    """X input with a person's timing, and the accessibility tree of the console."""

    def __init__(self, env):
        self.env = env

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, text=True,
                              capture_output=True).stdout

    def key(self, *names):
        for name in names:
            self.xdotool("keydown", name)
            human_pause(0.05, 0.09)
            self.xdotool("keyup", name)
            human_pause()

    def type(self, text):
        self.xdotool("type", "--delay", str(random.randint(70, 120)), text)
        human_pause()

    def click(self, x, y):
        self.xdotool("mousemove", str(int(x)), str(int(y)))
        human_pause()
        self.xdotool("mousedown", "1")
        human_pause(0.08, 0.15)  # a button held as a person holds it
        self.xdotool("mouseup", "1")
        human_pause(0.15, 0.3)

    def windows(self, name):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                             env=self.env, text=True, capture_output=True).stdout
        return out.split()

    def shot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    # The accessibility tree, read in a child so that a stale bus never hangs the scenario.
    def accessible(self, query):
        code = r'''
import json, sys, pyatspi
desktop = pyatspi.Registry.getDesktop(0)
out = []
def walk(node, path, depth):
    if depth > 40: return
    try:
        name = node.name or ""
        role = node.getRoleName()
        ext = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        box = [ext.x, ext.y, ext.width, ext.height]
        showing = node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return
    out.append({"name": name, "role": role, "box": box, "path": path, "showing": showing})
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), path + [name], depth + 1)
        except Exception:
            pass
for app in desktop:
    if app is not None and app.name == "dispatch-console":
        walk(app, [], 0)
print(json.dumps(out))
'''
        result = subprocess.run(["/usr/bin/python3", "-c", code], env=self.env, text=True,
                                capture_output=True, timeout=30)
        nodes = json.loads(result.stdout or "[]")
        return [n for n in nodes if query(n)]

    def texts_under(self, parent_name):
        return [n["name"] for n in self.accessible(
            lambda n: n["path"] and n["path"][-1] == parent_name and n["role"] == "label")]

    def click_named(self, name, role="push button", within=None):
        found = [n for n in self.accessible(lambda n: n["name"] == name and n["role"] == role)
                 if n["showing"] and (within is None or within in n["path"])]
        assert found, f"no {role} named {name!r} on the screen"
        x, y, w, h = found[0]["box"]
        self.click(x + w / 2, y + h / 2)

    def wait_for(self, what, condition, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.3)
        raise AssertionError(f"waited {seconds} s for {what}")


class Desktop:
    """Xvfb at 1024x768, a session bus for the accessibility tree, and maybe openbox."""

    def __init__(self, window_manager):
        self.display = self._free_display()
        self.procs = []
        self.env = dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1",
                        CONSOLE_READY_REPORT="1", LANG="zh_CN.UTF-8")
        self.procs.append(subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{self.display[1:]}"):
                break
            time.sleep(0.05)
        if window_manager:
            self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
            time.sleep(0.5)

    @staticmethod
    def _free_display():
        for n in range(140, 200):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                return f":{n}"
        raise RuntimeError("no free display")

    def stop(self):
        for p in reversed(self.procs):
            p.terminate()
            with contextlib.suppress(subprocess.TimeoutExpired):
                p.wait(timeout=5)


class Shift:
    """One scenario's world: desktop, switch, console and the screen to drive."""

    def __init__(self, build, window_manager, sim_options=()):
        self.tmp = tempfile.mkdtemp(prefix="shift-e2e-")
        self.desktop = Desktop(window_manager)
        self.switch = Switch(build, sim_options)
        self.console = Console(build, self.switch, os.path.join(self.tmp, "data"),
                               self.desktop.env)
        self.screen = Screen(self.desktop.env)
        self.window_manager = window_manager

    def focus_console(self):
        """A person starts by clicking the console once, on a quiet spot of the call display."""
        self.screen.click(900, 300)

    def read_switch(self, slots=64):
        """The switch answers a read: slot frames and the system frame with password 12 34 56."""
        commands = []
        for slot in range(8, 8 + slots):
            kind = "11" if slot < 48 else "13" if slot < 52 else "00"
            commands.append(f"send F8 {slot:02X} {kind} 00 00 00 00 00 00 00 00 FF")
        commands.append("send F7 00 08 0A " + "00 " * 21 + "12 34 56 FF")
        self.switch.say(*commands)
        time.sleep(0.5 + slots * 12 * 0.0042)

    def close(self):
        self.console.stop()
        self.switch.stop()
        self.desktop.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


# ---------------------------------------------------------------------------------------------
# Scenarios: the steps a dispatcher takes, then what must be true.

def unanswered_alarm(s):
    """An alarm rings out unanswered (caller's text first, alarm state after): it is a missed
    call marked as an alarm, listed in red, and journaled as unanswered."""
    s.read_switch()
    s.switch.say("status", "call-number 9 8009", "sleep 300", "state 9 8", "sleep 4000",
                 "state 9 0")
    s.screen.wait_for("the missed alarm in the file",
                      lambda: any(c.get("alarm") for c in s.console.missed_calls()), 15)
    listed = s.screen.accessible(lambda n: n["name"].startswith("报警") and "8009" in n["name"])
    assert listed, "the missed-call list shows no alarm entry"
    assert s.console.journal(kind=30), "no 报警未接 in the journal"


def f8_then_enter(s):
    """F8 then Enter calls the newest call not yet returned; Enter on a returned one asks."""
    s.read_switch()
    s.focus_console()
    s.switch.say("scenario missed-call 3 8003")
    s.screen.wait_for("the first missed call", lambda: len(s.console.missed_calls()) == 1, 10)
    s.screen.key("F8")
    s.screen.key("Return")
    s.screen.wait_for("the call-back of port 3", lambda: s.switch.received("F1 01 00 00 03"), 5)
    s.screen.key("Escape")
    s.switch.say("scenario missed-call 4 8004")
    time.sleep(4)
    s.switch.say("scenario missed-call 5 8005")
    s.screen.wait_for("three missed calls", lambda: len(s.console.missed_calls()) == 3, 10)
    s.screen.key("F8")
    s.screen.key("Return")
    s.screen.wait_for("the call-back of port 5", lambda: s.switch.received("F1 01 00 00 05"), 5)
    assert len(s.switch.received("F1 01 00 00 03")) == 1, "port 3 was called again"
    # The returned first entry: Enter asks, Escape leaves it uncalled.
    s.screen.key("Home")
    s.screen.key("Return")
    s.screen.wait_for("the call-again question", lambda: s.screen.windows("再次回拨"), 5)
    s.screen.key("Escape")
    time.sleep(1)
    assert not s.screen.windows("再次回拨"), "the question stayed"
    assert len(s.switch.received("F1 01 00 00 03")) == 1, "a returned call was dialled unasked"


def busy_line_is_no_outage(s):
    """An extension test's 224 results fill the line for seconds and delay the heartbeats: the
    link indicator stays on 通信正常 and no outage is journaled."""
    s.read_switch()
    s.switch.say("scenario test-results 0 223", "scenario test-results 0 223")
    time.sleep(14)
    assert not s.console.journal(kind=10), "an outage was journaled while frames kept coming"
    assert s.screen.accessible(lambda n: n["name"] == "通信正常"), "link indicator not normal"


def duty_cycle_keeps_line_zero(s):
    """Duty set, a call, the switch's reset notice, the call's state, duty cleared, a new call:
    the new call shows on the first call-display line."""
    s.read_switch()
    s.switch.say("status", "duty 12", "sleep 300", "call-number 5 8005", "reset",
                 "state 5 4", "sleep 300", "duty off", "call-number 7 8007", "state 7 4")
    time.sleep(3)
    lines = s.screen.texts_under("呼叫显示区")
    assert lines and lines[0].endswith("8007"), f"call display lines: {lines}"


def exit_after_partial_read(s):
    """The switch was read only in part, yet its system frame brought the password: a wrong
    password is refused and journaled once, the right one ends the console without a refusal."""
    s.read_switch(slots=10)
    s.focus_console()
    s.screen.key("ctrl+q")
    s.screen.wait_for("the exit dialog", lambda: s.screen.windows("退出需输入密码"), 5)
    s.screen.type("999999")
    s.screen.key("Return")
    time.sleep(0.5)
    assert s.console.proc.poll() is None, "a wrong password ended the console"
    assert len(s.console.journal(kind=27)) == 1, "one wrong password not journaled exactly once"
    s.screen.type("123456")
    s.screen.key("Return")
    s.screen.wait_for("the console to end", lambda: s.console.proc.poll() is not None, 10)
    assert s.console.proc.returncode == 0
    assert len(s.console.journal(kind=27)) == 1, "the right password was journaled as wrong"
    assert s.console.journal(kind=28), "no exit in the journal"


def silent_console_says_so(s):
    """Without a sound device the status bar says so, and keeps saying it."""
    s.screen.wait_for("the sound warning", lambda: s.screen.accessible(
        lambda n: n["name"].startswith("声音无法播放")), 15)


def export_ends_operable(s):
    """通话记录 → 导出 → 导出 → a file name → Enter: the file dialog speaks Chinese, the result is
    the only box on the screen, and once it is closed the console answers again."""
    s.read_switch()
    s.focus_console()
    s.screen.key("F11")
    time.sleep(1)
    for digit in "123456":
        s.screen.click_named(digit)
    s.screen.click_named("确定")
    time.sleep(1)
    s.screen.click_named("通话记录")
    time.sleep(1)
    s.screen.click_named("导出")
    s.screen.wait_for("the export dialog", lambda: s.screen.windows("导出话单"), 5)
    s.screen.click_named("导出", within="导出话单")
    s.screen.wait_for("the file dialog", lambda: s.screen.accessible(
        lambda n: n["role"] == "dialog" and n["showing"] and n["name"] == "导出"), 10)
    english = s.screen.accessible(lambda n: n["showing"] and n["name"] in (
        "Look in:", "File name:", "Cancel", "Save", "Files of type:"))
    assert not english, f"the file dialog speaks English: {[n['name'] for n in english]}"
    target = os.path.join(s.tmp, "话单导出.csv")
    s.screen.key("ctrl+a")
    s.screen.type(target)
    s.screen.key("Return")
    s.screen.wait_for("the result", lambda: s.screen.accessible(
        lambda n: n["showing"] and n["name"].startswith("已导出")), 15)
    time.sleep(1.5)  # longer than the progress box's delayed show
    assert not s.screen.windows("正在导出话单"), "the progress box came up with the result"
    s.screen.key("Return")
    time.sleep(1)
    assert not s.screen.accessible(lambda n: n["showing"] and n["name"].startswith("已导出")), \
        "the result box does not take Enter"
    assert os.path.exists(target), "no export file"
    s.screen.click_named("返回系统管理")
    s.screen.wait_for("the settings hub", lambda: s.screen.accessible(
        lambda n: n["showing"] and n["name"] == "通话记录" and n["role"] == "push button"), 5)
    assert s.console.journal(kind=35), "the export is not journaled"


SCENARIOS = {
    "unanswered_alarm": (unanswered_alarm, ()),
    "f8_then_enter": (f8_then_enter, ()),
    "busy_line_is_no_outage": (busy_line_is_no_outage, ()),
    "duty_cycle_keeps_line_zero": (duty_cycle_keeps_line_zero, ()),
    "exit_after_partial_read": (exit_after_partial_read, ()),
    "silent_console_says_so": (silent_console_says_so, ()),
    "export_ends_operable": (export_ends_operable, ()),
}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    build = os.path.realpath(sys.argv[1])
    missing = [t for t in TOOLS if not shutil.which(t)]
    if missing:
        print("SKIP: missing " + ", ".join(missing))
        return SKIP
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        os.execvp("dbus-run-session", ["dbus-run-session", "--", "/usr/bin/python3", *sys.argv])
    chosen = sys.argv[2:] or list(SCENARIOS)
    failures = 0
    for window_manager in (False, True):
        for name in chosen:
            run, sim_options = SCENARIOS[name]
            label = f"{name} ({'openbox' if window_manager else 'no window manager'})"
            shift = Shift(build, window_manager, sim_options)
            try:
                run(shift)
                print(f"ok   {label}", flush=True)
            except Exception as error:  # one scenario's failure must not hide the others
                failures += 1
                shot = os.path.join(tempfile.gettempdir(), f"shift-e2e-{name}-{int(window_manager)}.png")
                with contextlib.suppress(Exception):
                    shift.screen.shot(shot)
                print(f"FAIL {label}: {error} (screen: {shot})", flush=True)
            finally:
                shift.close()
    return 1 if failures else 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
