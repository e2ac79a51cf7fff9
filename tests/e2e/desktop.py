"""The desktop a dispatcher sits at, for end-to-end scenarios.

One Session starts a virtual X display (1024x768, optionally with the openbox window manager), a
private D-Bus session with the accessibility bus, the switch simulator on a pseudo-terminal and the
real console with a fresh data directory. Scenarios drive it only through X input with a person's
timing (xdotool) and read it back through the simulator's log of received frames, the screen's
pixels and the accessibility tree.

Run with /usr/bin/python3 (pyatspi is a Debian package, not a pip one). See tests/e2e/README.md.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77
SCREEN = (1024, 768)
TOOLS = ["Xvfb", "xdotool", "openbox", "dbus-daemon", "import", "convert"]
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# A person holds the button about a tenth of a second; these are the holds the scenarios try.
HOLD = 0.12
# switch-sim's switch password.
SIMULATOR_SWITCH_PASSWORD = "123456"


def missing_tools():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    try:
        import gi  # noqa: F401  (pyatspi's own import needs a bus, so only its presence is checked)
        import importlib.util

        if importlib.util.find_spec("pyatspi") is None:
            missing.append("python3-pyatspi")
    except ImportError:
        missing.append("python3-gi")
    return missing


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(predicate, timeout=10.0, step=0.05, what="condition"):
    """Polls predicate until it returns something true; returns that value or raises Failure."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out after {timeout:.1f} s waiting for {what}")
        time.sleep(step)


class Simulator:
    """switch-sim on a pseudo-terminal; every line it prints is kept with the time it came.

    With consoles=N (2..8) it plays a room: one line per keyboard, links[k] for keyboard k, and
    link is keyboard 1's."""

    def __init__(self, binary, workdir, extra_args=(), consoles=1):
        if consoles > 1:
            self.links = {k: os.path.join(workdir, f"keyboard{k}") for k in range(1, consoles + 1)}
            line_args = ["--consoles", str(consoles), "--link-dir", workdir]
        else:
            self.links = {1: os.path.join(workdir, "line")}
            line_args = ["--link", self.links[1]]
        self.link = self.links[1]
        self.lines = []
        self._lock = threading.Lock()
        self.proc = subprocess.Popen(
            [binary, *line_args, "--fast", *extra_args],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            text=True,
            bufsize=1,
        )
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: all(os.path.exists(link) for link in self.links.values()), 10,
                 what="the simulator's line")

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def command(self, text):
        """Writes one stdin command (see tools/sim/README.md), e.g. 'scenario alarm-call 3'."""
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def mark(self):
        """A place in the log; frames_since(mark) gives what came after it."""
        with self._lock:
            return len(self.lines)

    def frames_since(self, mark, kind=None, keyboard=None):
        """Frames the console sent after mark, each a bytes object; kind filters on the first byte,
        keyboard on the console that sent it (a room logs them as rx@K)."""
        with self._lock:
            lines = self.lines[mark:]
        frames = []
        for line in lines:
            m = re.match(r"rx(?:@(\d))? ", line)
            if not m or (keyboard is not None and int(m.group(1) or 1) != keyboard):
                continue
            frame = bytes.fromhex(line[m.end():].replace(" ", ""))
            if kind is None or (frame and frame[0] == kind):
                frames.append(frame)
        return frames

    def log_since(self, mark):
        with self._lock:
            return list(self.lines[mark:])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


class Node:
    """One element of the accessibility tree as seen at the moment it was read."""

    def __init__(self, acc, role, name, extents, states):
        self.acc = acc
        self.role = role
        self.name = name
        self.x, self.y, self.width, self.height = extents
        self.states = states

    @property
    def centre(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    @property
    def showing(self):
        return "showing" in self.states

    @property
    def focused(self):
        return "focused" in self.states

    @property
    def text(self):
        """The text of an entry or label (the accessible text interface), else its name."""
        try:
            t = self.acc.queryText()
            return t.getText(0, t.characterCount)
        except Exception:
            return self.name

    def __repr__(self):
        return f"<{self.role} {self.name!r} {self.x},{self.y} {self.width}x{self.height}>"


class Accessibility:
    """The console's accessibility tree over AT-SPI; with pid, that process's (a room runs several
    consoles on one desktop)."""

    def __init__(self, app_name="dispatch-console", pid=None):
        import pyatspi  # after the session bus exists

        self._pyatspi = pyatspi
        self.app_name = app_name
        self.pid = pid

    def application(self):
        desktop = self._pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is None or app.name != self.app_name:
                continue
            try:
                if self.pid is not None and app.get_process_id() != self.pid:
                    continue
            except Exception:
                continue
            return app
        return None

    def _node(self, acc):
        pyatspi = self._pyatspi
        try:
            ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            extents = (ext.x, ext.y, ext.width, ext.height)
        except Exception:
            extents = (0, 0, 0, 0)
        states = set()
        state_set = acc.getState()
        for state, label in ((pyatspi.STATE_SHOWING, "showing"), (pyatspi.STATE_FOCUSED, "focused"),
                             (pyatspi.STATE_ACTIVE, "active"), (pyatspi.STATE_VISIBLE, "visible"),
                             (pyatspi.STATE_FOCUSABLE, "focusable")):
            if state_set.contains(state):
                states.add(label)
        return Node(acc, acc.getRoleName(), acc.name or "", extents, states)

    def nodes(self, showing_only=True):
        """Every element of the console's windows, depth first."""
        app = self.application()
        if app is None:
            return []
        found = []
        stack = [app]
        while stack:
            acc = stack.pop()
            try:
                count = acc.childCount
            except Exception:
                continue
            children = []
            for i in range(count):
                try:
                    child = acc.getChildAtIndex(i)
                except Exception:
                    child = None
                if child is None:
                    continue
                node = self._node(child)
                if showing_only and not node.showing:
                    continue
                found.append(node)
                children.append(child)
            stack.extend(reversed(children))
        return found

    def find_all(self, name=None, role=None, starts=None, showing_only=True, last_line=None):
        """Showing elements by accessible name, name start (blanks around the name ignored), role,
        or the last line of a two-line caption (a port key shows its name over its number)."""
        return [
            n
            for n in self.nodes(showing_only)
            if (name is None or n.name == name)
            and (starts is None or n.name.strip().startswith(starts))
            and (last_line is None or n.name.strip().split("\n")[-1] == last_line)
            and (role is None or n.role == role)
        ]

    def find(self, name=None, role=None, starts=None, timeout=10.0, last_line=None):
        """The first showing element that matches (see find_all); waits for it to appear."""
        def one():
            hits = self.find_all(name, role, starts, last_line=last_line)
            return hits[0] if hits else None

        return wait_for(one, timeout, 0.2,
                        what=f"element {name or starts or last_line!r} ({role or 'any role'})")

    def gone(self, name=None, role=None, starts=None, timeout=10.0):
        wait_for(lambda: not self.find_all(name, role, starts), timeout, 0.2,
                 what=f"element {name or starts!r} to go")

    def focused(self):
        """The element with the keyboard focus. A table cell keeps its focused state after its
        table has lost the focus (Qt sends no change for it), so a focused control that is no cell
        wins over a cell."""
        hits = [n for n in self.nodes() if n.focused]
        controls = [n for n in hits if n.role not in ("table cell", "list item", "frame")]
        if controls:
            return controls[-1]
        return hits[-1] if hits else None


class Session:
    """Xvfb (+ openbox), the accessibility bus, switch-sim and dispatch-console, for one scenario group.

    with Session(build_dir, wm=True) as s: ...   # or wm=False for the kiosk case
    """

    def __init__(self, build_dir, wm, console_ini="", sim_args=(), artifacts=None, consoles=1,
                 prepare=None):
        self.build_dir = os.path.abspath(build_dir)
        self.wm = wm
        self.console_ini = console_ini
        self.sim_args = sim_args
        # A room: the simulator plays `consoles` keyboards; add_console() starts the others.
        self.consoles = consoles
        # Called with the session once the desktop is up, before the simulator and the console
        # start: a scenario file's own servers, and console_ini set to reach them.
        self.prepare = prepare
        self.others = []
        self._cleanups = []
        self.work = tempfile.mkdtemp(prefix="e2e-")
        self.data_dir = os.path.join(self.work, "data")
        self.artifacts = artifacts or os.path.join(self.build_dir, "e2e-artifacts")
        self._procs = []
        self.env = None
        self.sim = None
        self.console = None
        self.ui = None

    # --- start and stop -------------------------------------------------------------------------

    def __enter__(self):
        try:
            self._start_display()
            self._start_bus()
            if self.prepare is not None:
                self.prepare(self)
            self.sim = Simulator(os.path.join(self.build_dir, "bin", "switch-sim"), self.work,
                                 self.sim_args, self.consoles)
            self.start_console()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def _spawn(self, args, **kwargs):
        proc = subprocess.Popen(args, env=self.env, start_new_session=True, **kwargs)
        self._procs.append(proc)
        return proc

    def _start_display(self):
        read_fd, write_fd = os.pipe()
        self._log = open(os.path.join(self.work, "desktop.log"), "w")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=self._log, stderr=subprocess.STDOUT,
            start_new_session=True)
        self._procs.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        check(number.isdigit(), "Xvfb did not report its display")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, HOME=self.work,
                        XDG_RUNTIME_DIR=self.work, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        LANG="zh_CN.UTF-8", NO_AT_BRIDGE="0")
        self.env.pop("WAYLAND_DISPLAY", None)
        os.environ["DISPLAY"] = self.display
        if self.wm:
            self._spawn(["openbox"], stdout=self._log, stderr=subprocess.STDOUT)
            wait_for(self._wm_running, 10, what="openbox")

    def _wm_running(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return "window id" in out.stdout

    def _start_bus(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=self._log, text=True)
        address = bus.stdout.readline().strip()
        check(address, "dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn([BUS_LAUNCHER, "--launch-immediately"], stdout=self._log,
                    stderr=subprocess.STDOUT)
        time.sleep(0.5)
        self.ui = Accessibility()

    def start_console(self, extra_args=()):
        """Starts the console (again) on the same data directory; waits until the keyboard shows."""
        os.makedirs(self.data_dir, exist_ok=True)
        ini = os.path.join(self.data_dir, "console.ini")
        if not os.path.exists(ini):
            with open(ini, "w", encoding="utf-8") as f:
                # "{work}" in the extra text stands for the session's temporary directory.
                extra = self.console_ini.replace("{work}", self.work)
                f.write(f"[serial]\nport1={self.sim.link}\n{extra}")
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", CONSOLE_READY_REPORT="1")
        self._starts = getattr(self, "_starts", 0) + 1
        self.console_err = os.path.join(self.work, f"console-{self._starts}.err")
        err = open(self.console_err, "w")
        self.console = subprocess.Popen(
            [os.path.join(self.build_dir, "bin", "dispatch-console"), "--data-dir", self.data_dir,
             *extra_args],
            env=env, stdout=err, stderr=err, start_new_session=True)
        wait_for(lambda: "ready " in open(self.console_err).read() or self.console.poll() is not None,
                 30, what="the console to start")
        check(self.console.poll() is None, "the console ended at start:\n" + open(self.console_err).read())
        self.ui.pid = self.console.pid
        self.ui.find("第一页", "push button", timeout=20)
        time.sleep(0.3)

    def add_console(self, keyboard, console_ini=""):
        """Starts a further console of the room on this desktop: keyboard number `keyboard` (its
        own line of the simulator), a data directory of its own; waits until its keyboard shows.
        Its window comes up over the first one's; front() brings a console's window forward."""
        data_dir = os.path.join(self.work, f"data{keyboard}")
        os.makedirs(data_dir, exist_ok=True)
        with open(os.path.join(data_dir, "console.ini"), "w", encoding="utf-8") as f:
            f.write(f"[serial]\nport1={self.sim.links[keyboard]}\n{console_ini}")
        # The keyboard number is the first record of jianhao.dat: a space, then the number.
        with open(os.path.join(data_dir, "jianhao.dat"), "wb") as f:
            f.write(f" {keyboard:<9}".encode("ascii"))
        env = dict(self.env, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1", CONSOLE_READY_REPORT="1")
        err_path = os.path.join(self.work, f"console-keyboard{keyboard}.err")
        err = open(err_path, "w")
        proc = subprocess.Popen(
            [os.path.join(self.build_dir, "bin", "dispatch-console"), "--data-dir", data_dir],
            env=env, stdout=err, stderr=err, start_new_session=True)
        other = OtherConsole(keyboard, data_dir, proc, Accessibility(pid=proc.pid), err_path)
        self.others.append(other)
        wait_for(lambda: "ready " in open(err_path).read() or proc.poll() is not None, 30,
                 what=f"console {keyboard} to start")
        check(proc.poll() is None, f"console {keyboard} ended at start:\n" + open(err_path).read())
        other.ui.find("第一页", "push button", timeout=20)
        time.sleep(0.3)
        return other

    def front(self, pid):
        """Brings the window of the console with that process id in front and gives it the
        keyboard, as a person turning to that console would find it."""
        def window():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                 env=self.env, capture_output=True, text=True).stdout.split()
            return out[0] if out else None

        win = wait_for(window, 10, what=f"the window of process {pid}")
        if self.wm:
            self.xdotool("windowactivate", "--sync", win)
        else:
            self.xdotool("windowraise", win)
            self.xdotool("windowfocus", win)
        time.sleep(0.3)

    def at_stop(self, action):
        """Runs action when the session stops (before its directory goes), last added first."""
        self._cleanups.append(action)

    def restart_console(self):
        """Ends the console and starts it again on the same data directory: a clean start for the
        next scenario after one failed half-way."""
        if self.console is not None and self.console.poll() is None:
            self.console.terminate()
            try:
                self.console.wait(5)
            except subprocess.TimeoutExpired:
                self.console.kill()
                self.console.wait()
        for attr in ("key_places", "page_places"):
            if hasattr(self, attr):
                delattr(self, attr)
        self.start_console()

    def console_ended(self, timeout=5.0):
        try:
            self.console.wait(timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def stop(self):
        for proc in [self.console] + [o.proc for o in self.others]:
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        if self.sim is not None:
            self.sim.stop()
        for proc in reversed(self._procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
        self._procs = []
        for action in reversed(self._cleanups):
            try:
                action()
            except Exception:
                traceback.print_exc()
        self._cleanups = []
        shutil.rmtree(self.work, ignore_errors=True)

    # --- a person's hands -----------------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True)

    def click_at(self, x, y, hold=HOLD):
        """Moves the pointer there, presses the left button, holds it, lets go."""
        # Without --sync, which waits for a motion that never comes when the pointer is already there.
        self.xdotool("mousemove", x, y)
        time.sleep(0.06)
        self.xdotool("mousedown", 1)
        time.sleep(hold)
        self.xdotool("mouseup", 1)
        time.sleep(0.05)

    def click(self, name=None, role="push button", hold=HOLD, starts=None):
        """Clicks the middle of the showing element with that accessible name."""
        node = self.ui.find(name, role, starts)
        self.click_at(*node.centre, hold=hold)
        return node

    def key(self, *keys, delay=0.08):
        """Presses keys one after another as xdotool names them ("F12", "Tab", "ctrl+q")."""
        for k in keys:
            self.xdotool("key", "--delay", "40", k)
            time.sleep(delay)

    def type(self, text, delay_ms=90):
        self.xdotool("type", "--delay", delay_ms, text)
        time.sleep(0.1)

    # --- what the screen shows ------------------------------------------------------------------

    def screenshot(self, name):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, f"{name}-{'openbox' if self.wm else 'kiosk'}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)
        return path

    def pixels(self, x, y, width, height):
        """Colours of an area as a dict {(x, y): 'RRGGBB'}."""
        out = subprocess.run(
            ["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-depth", "8", "txt:-"], env=self.env, capture_output=True, text=True, check=True).stdout
        colours = {}
        for line in out.splitlines()[1:]:
            m = re.match(r"(\d+),(\d+):.*#([0-9A-Fa-f]{6})", line)
            if m:
                colours[(x + int(m.group(1)), y + int(m.group(2)))] = m.group(3).upper()
        return colours

    def active_window_name(self):
        out = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], env=self.env,
                             capture_output=True, text=True)
        return out.stdout.strip()

    # --- steps many scenarios share ------------------------------------------------------------

    def read_switch(self):
        """读取数据 with a click, then waits until the keys carry the numbers the read brought."""
        self.click("读取数据")
        self.port_key("8000", timeout=30)

    def ensure_read(self):
        """F10 (读取数据) unless the keys already show the numbers of a read: a console started again
        after a failed scenario has forgotten the switch."""
        if not self.ui.find_all(role="push button", last_line="8000"):
            self.key("F10")
            self.port_key("8000", timeout=30)

    def open_hub(self):
        """The settings hub from the keyboard screen: F11, the simulator's switch password, Enter."""
        self.ensure_read()
        self.key("F11")
        self.wait_focus("系统管理密码", timeout=5)
        self.type(SIMULATOR_SWITCH_PASSWORD)
        self.key("Return")
        self.ui.find("设置类别", "push button", timeout=5)

    def port_key(self, number, timeout=10.0):
        """The port key showing that number on the page in front."""
        return self.ui.find(role="push button", last_line=number, timeout=timeout)

    def quick_entry(self):
        return self.ui.find("输入号码或名称，回车呼叫", "text")

    def wait_focus(self, name=None, role=None, starts=None, timeout=3.0):
        """Waits until the element with the keyboard focus has that name (or name start)."""
        def on():
            f = self.ui.focused()
            if f is None or (name is not None and f.name != name) or (role is not None and f.role != role):
                return None
            if starts is not None and not f.name.startswith(starts):
                return None
            return f
        return wait_for(on, timeout, 0.1,
                        what=f"the focus on {name or starts!r} (it is on {self.ui.focused()})")

    def tab_to(self, name, role=None, limit=40, back=False):
        """Presses Tab (Shift+Tab with back) until the element with that name has the focus."""
        for _ in range(limit):
            f = self.ui.focused()
            if f is not None and f.name == name and (role is None or f.role == role):
                return f
            self.key("shift+Tab" if back else "Tab", delay=0.05)
        raise Failure(f"{limit} Tabs did not bring the focus to {name!r}; it is on {self.ui.focused()}")

    def unnamed_controls(self):
        """Showing elements that take the keyboard focus and have no accessible name (the cells of
        tables and items of lists are named by their text and left out)."""
        parts = {"table cell", "list item", "table column header", "table row header", "scroll bar",
                 "menu item", "tree item"}
        return [n for n in self.ui.nodes() if "focusable" in n.states and n.role not in parts
                and not n.name.strip()]

    def file_dialog_answer(self, path):
        """In Qt's file dialog that has just opened: types the full path and presses Enter."""
        wait_for(lambda: self.ui.find_all(role="dialog") or self.ui.find_all(role="file chooser"), 10,
                 what="the file dialog")
        time.sleep(0.6)
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")


def luminance(rgb):
    """Relative luminance of an "RRGGBB" colour."""
    def channel(v):
        v /= 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (int(rgb[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def focus_mark_share(s, node, away=("Tab",), band=(1, 4)):
    """How much of the band around the control (band: pixels outside it, after the first up to the
    last; by default the 2nd to 4th pixel out, where the mark is drawn) differs by
    3:1 or more between the control with the focus and after the keys in away took it elsewhere."""
    inner, outer = band
    x0, y0 = node.x - outer, node.y - outer
    w, h = node.width + 2 * outer, node.height + 2 * outer
    # The focus is known to the accessibility tree before the mark is drawn on a busy machine.
    time.sleep(0.4)
    focused = s.pixels(x0, y0, w, h)
    s.key(*away)
    time.sleep(0.4)
    unfocused = s.pixels(x0, y0, w, h)

    def in_band(x, y):
        inside_outer = node.x - outer <= x < node.x + node.width + outer and \
            node.y - outer <= y < node.y + node.height + outer
        inside_inner = node.x - inner <= x < node.x + node.width + inner and \
            node.y - inner <= y < node.y + node.height + inner
        return inside_outer and not inside_inner and 0 <= x < SCREEN[0] and 0 <= y < SCREEN[1]

    ring = [p for p in focused if in_band(*p) and p in unfocused]
    if not ring:
        return 0.0
    seen = sum(1 for p in ring if contrast(focused[p], unfocused[p]) >= 3.0)
    return seen / len(ring)


class OtherConsole:
    """A further console of a room on the session's desktop (Session.add_console)."""

    def __init__(self, keyboard, data_dir, proc, ui, err_path):
        self.keyboard = keyboard
        self.data_dir = data_dir
        self.proc = proc
        self.pid = proc.pid
        self.ui = ui
        self.err_path = err_path


def run(scenarios, description="", **session_args):
    """Command line of a scenario file: runs the given scenario functions in one session.

    Each scenario is a function taking the Session; session_args go to the Session (consoles,
    prepare, console_ini, sim_args). Usage: FILE --build DIR --wm none|openbox
    """
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", required=True)
    parser.add_argument("--wm", choices=["none", "openbox"], required=True)
    parser.add_argument("--only", help="run only scenarios whose name contains this")
    args = parser.parse_args()
    missing = missing_tools()
    for program in ("dispatch-console", "switch-sim"):
        if not os.access(os.path.join(args.build, "bin", program), os.X_OK):
            missing.append(program + " (not built)")
    if missing:
        print("SKIP: missing " + ", ".join(missing) + " (./scripts/setup installs the tools)")
        return SKIP
    chosen = [s for s in scenarios if not args.only or args.only in s.__name__]
    failures = 0
    with Session(args.build, wm=args.wm == "openbox", **session_args) as session:
        for scenario in chosen:
            started = time.monotonic()
            try:
                scenario(session)
                print(f"ok   {scenario.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as error:  # a failed step or a broken tool: report and go on
                failures += 1
                shot = None
                try:
                    shot = session.screenshot("failed-" + scenario.__name__)
                except Exception:
                    pass
                print(f"FAIL {scenario.__name__}: {error}", flush=True)
                if not isinstance(error, Failure):
                    traceback.print_exc()
                if shot:
                    print(f"     screen kept in {shot}", flush=True)
                try:
                    session.restart_console()
                except Exception as again:
                    print(f"FAIL the console did not start again: {again}", flush=True)
                    return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit("import this module from a scenario file")
