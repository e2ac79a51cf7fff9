"""The installed console's first day, in the clean root the packages went into: the first read of the switch,
then a restart, as a person does it (a click with the button held, under X) and seen through the accessibility
tree. The read writes jianhao.dat; the console started again on the files it wrote itself calls none of them
damaged.

The display, the session bus and the accessibility bus run outside the root, under /tmp, which
the caller has bound into the root at the same path (/tmp); the console runs as root inside it (the buses accept only
their own user) with root's per-user data directory.

    installed_first_read.py ROOT E2E_DIR BUILD_DIR   (screens are kept in BUILD_DIR/e2e-artifacts/)
"""

import os
import shutil
import subprocess
import sys
import time

root = os.path.abspath(sys.argv[1])
CHROOT = shutil.which("chroot")
sys.path.insert(0, sys.argv[2])
import desktop  # noqa: E402  (the e2e fixture, from the path given)
from desktop import Failure, check, wait_for  # noqa: E402

# Notices a console on its own fresh files never shows: a file called damaged, the journal out of use.
NOTICES = ("已损坏", "事件记录不可用")


class InstalledSession(desktop.Session):
    """The e2e session with switch-sim and dispatch-console as installed in the root."""

    def __init__(self):
        super().__init__(build_dir=sys.argv[3], wm=False)
        self.data_dir = os.path.join(root, "root/.local/share/dispatch-console")
        # Simulator starts the binary it is given; this one starts the installed one inside the root.
        self.sim_wrapper = os.path.join(self.work, "switch-sim")
        with open(self.sim_wrapper, "w") as f:
            f.write(f'#!/bin/sh\nexec {CHROOT} {root} /usr/bin/switch-sim "$@"\n')
        os.chmod(self.sim_wrapper, 0o755)

    def __enter__(self):
        try:
            self._start_display()
            self._start_bus()
            self.sim = desktop.Simulator(self.sim_wrapper, self.work)
            self.start_console()
        except BaseException:
            self.stop()
            raise
        return self

    def start_console(self, extra_args=()):
        os.makedirs(self.data_dir, exist_ok=True)
        # Root's console.ini may already hold what an administrator set (a service code): the line is added.
        ini = os.path.join(self.data_dir, "console.ini")
        text = open(ini, encoding="utf-8").read() if os.path.exists(ini) else ""
        if "[serial]" not in text:
            with open(ini, "a", encoding="utf-8") as f:
                f.write(f"\n[serial]\nport1={self.sim.link}\n")
        env = {key: self.env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "LANG")}
        env.update(PATH="/usr/bin:/bin", HOME="/root", QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", CONSOLE_READY_REPORT="1")
        self._starts = getattr(self, "_starts", 0) + 1
        self.console_err = os.path.join(self.work, f"console-{self._starts}.err")
        err = open(self.console_err, "w")
        self.console = subprocess.Popen([CHROOT, root, "/usr/bin/dispatch-console", *extra_args],
                                        env=env, stdout=err, stderr=err, start_new_session=True)
        wait_for(lambda: "ready " in open(self.console_err).read() or self.console.poll() is not None,
                 30, what="the console to start")
        check(self.console.poll() is None, "the console ended at start:\n" + open(self.console_err).read())
        self.ui.find("第一页", "push button", timeout=20)
        time.sleep(0.3)


def notices(s):
    return [n.name for n in s.ui.find_all(showing_only=False) if any(text in n.name for text in NOTICES)]


def first_read_then_restart(s):
    check(not notices(s), f"a fresh console shows {notices(s)}")
    s.read_switch()
    jianhao = os.path.join(s.data_dir, "jianhao.dat")
    wait_for(lambda: os.path.exists(jianhao) and os.path.getsize(jianhao) > 0, 10,
             what="jianhao.dat after the read")
    print(f"ok   the first read wrote jianhao.dat ({os.path.getsize(jianhao)} bytes)", flush=True)
    s.restart_console()
    # The check runs before the keyboard shows; a notice would be on the status bar by now.
    time.sleep(1.0)
    check(not notices(s), f"the restarted console shows {notices(s)}")
    print("ok   the restarted console calls none of its own files damaged and has its journal", flush=True)
    s.screenshot("installed-after-restart")


def main():
    missing = [tool for tool in desktop.missing_tools() if tool != "openbox"]
    if missing:
        print("SKIP: missing " + ", ".join(missing))
        return desktop.SKIP
    with InstalledSession() as s:
        try:
            first_read_then_restart(s)
        except Failure as error:
            print(f"FAIL {error}", flush=True)
            try:
                print(f"     screen kept in {s.screenshot('failed-installed-first-read')}", flush=True)
            except Exception:
                pass
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
