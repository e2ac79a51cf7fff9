#!/usr/bin/python3
"""A room of two consoles on one switch and one PostgreSQL server, through the screens: a call
missed on both consoles and returned on console 2 with F8 and Enter shows as returned by 2号台 on
console 1's open list; a server that stops answering (its route black-holed) is shown in the status
bar, and once it answers again the condition clears and what the consoles recorded meanwhile
reaches it, each row once.

The server is the scenario's own (initdb into the session's directory, run as the user postgres
when the scenario runs as root); the consoles reach it through a TCP proxy (socat) in a process
group of its own, which SIGSTOP turns into a black hole and SIGCONT brings back."""

import csv
import json
import os
import pwd
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import SKIP, check, run, wait_for  # noqa: E402

PG_BIN = "/usr/lib/postgresql/15/bin"
DATABASE = "room"
KEY_FRAME = 0xF1
NAMES = {1: "调度一席", 2: "调度二席"}
NOT_CONNECTED = "中心数据库未连接"
ANY_ROOM_CONDITION = "中心数据库"
# The call both consoles miss, and the calls that come while the server is black-holed.
MISSED_PORT, MISSED_NUMBER = 3, "8003"
RECORD_LENGTH = 56  # one call record in huadan.dat
SWITCH_PASSWORD = "123456"  # the simulator's, the management password once the switch is read


class Room:
    """The scenario's PostgreSQL server and the proxy in front of it."""

    def __init__(self, session):
        self.session = session
        self.dir = os.path.join(session.work, "pg")
        os.makedirs(self.dir)
        self.as_user = []
        if os.geteuid() == 0:
            # The server refuses to run as root: it runs as postgres, which must reach its files.
            try:
                user = pwd.getpwnam("postgres")
            except KeyError:
                user = pwd.getpwnam("nobody")
            os.chmod(session.work, 0o711)
            os.chown(self.dir, user.pw_uid, user.pw_gid)
            self.as_user = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}",
                            "--clear-groups"]
        self._tool("initdb", "-D", self.data, "-U", "postgres", "--auth=trust", "-E", "UTF8",
                   "--locale=C", "--no-sync")
        self._tool("pg_ctl", "-D", self.data, "-l", os.path.join(self.dir, "server.log"), "-w",
                   "-o", f"-c listen_addresses='' -c fsync=off -k {self.dir} -p 5432", "start")
        session.at_stop(lambda: self._tool("pg_ctl", "-D", self.data, "-m", "immediate", "-w",
                                           "stop", check=False))
        self.psql("CREATE DATABASE room", database="postgres")
        self.port = free_port()
        # A process group of its own: the proxy's connection children stop and go on with it.
        self.proxy = subprocess.Popen(
            ["socat", f"TCP-LISTEN:{self.port},bind=127.0.0.1,fork,reuseaddr",
             f"UNIX-CONNECT:{os.path.join(self.dir, '.s.PGSQL.5432')}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        session.at_stop(self._end_proxy)
        wait_for(self._proxy_listens, 10, what="the proxy to listen")
        self.url = f"postgresql://postgres@127.0.0.1:{self.port}/{DATABASE}"

    @property
    def data(self):
        return os.path.join(self.dir, "data")

    def _tool(self, name, *args, check=True):
        return subprocess.run([*self.as_user, os.path.join(PG_BIN, name), *args], cwd=self.dir,
                              capture_output=True, text=True, check=check)

    def _proxy_listens(self):
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.port)) == 0

    def _end_proxy(self):
        if self.proxy.poll() is None:
            os.killpg(self.proxy.pid, signal.SIGKILL)  # a stopped group takes no SIGTERM
            self.proxy.wait()

    def black_hole(self):
        os.killpg(self.proxy.pid, signal.SIGSTOP)

    def restore(self):
        os.killpg(self.proxy.pid, signal.SIGCONT)

    def psql(self, sql, database=DATABASE):
        """Rows of a statement run straight on the server's socket (not through the proxy)."""
        out = subprocess.run(
            ["psql", "-h", self.dir, "-U", "postgres", "-d", database, "-X", "-A", "-t", "-q",
             "-F", "\t", "-v", "ON_ERROR_STOP=1", "-c", sql],
            capture_output=True, text=True, check=True).stdout
        return [line.split("\t") for line in out.splitlines() if line]

    def ini(self, keyboard):
        return f"[central]\nurl={self.url}\nconsole={NAMES[keyboard]}\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def prepare(s):
    s.room = Room(s)
    s.console_ini = s.room.ini(1)


def data_dir(s, keyboard):
    return s.data_dir if keyboard == 1 else s.second.data_dir


def ui(s, keyboard):
    return s.ui if keyboard == 1 else s.second.ui


def showing_text(s, keyboard, text):
    """The first showing element of that console whose name holds text, else None."""
    for node in ui(s, keyboard).nodes():
        if text in node.name:
            return node
    return None


def list_entry(s, keyboard, number):
    """That console's missed-call list entry of the number (" 12/18 09:05   8003 ..."), else None."""
    for node in ui(s, keyboard).nodes():
        words = node.name.split()
        if node.role == "label" and len(words) >= 3 and "/" in words[0] and words[2] == number:
            return node
    return None


def local_events(s, keyboard):
    """What the console's journal.db holds, as (ms, kind, detail) sorted."""
    db = sqlite3.connect(f"file:{os.path.join(data_dir(s, keyboard), 'journal.db')}?mode=ro",
                         uri=True)
    try:
        return sorted((int(t), int(k), d) for t, k, d in
                      db.execute("SELECT time, kind, detail FROM events"))
    finally:
        db.close()


def server_events(s, keyboard):
    rows = s.room.psql(
        "SELECT CAST(extract(epoch FROM at) * 1000 AS bigint), kind, detail FROM room_event "
        f"WHERE console = '{NAMES[keyboard]}'")
    return sorted((int(t), int(k), d) for t, k, d in rows)


def local_missed(s, keyboard):
    path = os.path.join(data_dir(s, keyboard), "missed_calls.jsonl")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def local_records(s, keyboard):
    path = os.path.join(data_dir(s, keyboard), "huadan.dat")
    return os.path.getsize(path) // RECORD_LENGTH if os.path.exists(path) else 0


def count(s, sql):
    return int(s.room.psql(sql)[0][0])


def the_room_starts_with_two_consoles_on_one_server(s):
    s.second = s.add_console(2, s.room.ini(2))
    for k in (1, 2):
        wait_for(lambda: count(s, f"SELECT count(*) FROM room_event WHERE console = '{NAMES[k]}'"),
                 20, what=f"console {k}'s first events on the server")
        wait_for(lambda: showing_text(s, k, ANY_ROOM_CONDITION) is None, 20,
                 what=f"console {k}'s status bar to show no trouble with the server")
    s.screenshot("room-started")


def a_call_missed_on_both_consoles_is_listed_on_both(s):
    # The call display goes to each keyboard the switch names; the ringing and its end to all.
    for command in ("status@2", f"call-number@2 {MISSED_PORT} {MISSED_NUMBER}",
                    f"scenario missed-call@1 {MISSED_PORT} {MISSED_NUMBER}"):
        s.sim.command(command)
    for k in (1, 2):
        wait_for(lambda: len(local_missed(s, k)) == 1, 15, what=f"the missed call on console {k}")
        entry = wait_for(lambda: list_entry(s, k, MISSED_NUMBER), 5,
                         what=f"the call in console {k}'s missed-call list")
        check("回呼" not in entry.name, f"console {k} lists {entry.name!r}")
    wait_for(lambda: count(s, "SELECT count(*) FROM room_missed_call") == 2, 10,
             what="both missed calls on the server")


def returned_on_console_2_shows_returned_on_console_1_within_2_s(s):
    s.front(s.second.pid)
    mark = s.sim.mark()
    s.key("F8")
    s.key("Return")
    returned = time.monotonic()
    # The minute of the return, as the mark shows it (the Enter may fall on a minute's turn).
    minutes = {time.strftime("%H:%M", time.localtime(time.time() + d)) for d in (-2, 0)}
    frames = wait_for(lambda: s.sim.frames_since(mark, KEY_FRAME, keyboard=2), 5,
                      what="console 2's call-back frame")
    check(frames[0][4] == MISSED_PORT, f"console 2 called back {frames[0].hex(' ')}")
    # Console 1's own book takes the return (the file says who returned it) ...
    wait_for(lambda: local_missed(s, 1)[0].get("handledBy") == "2号台", 5,
             what="console 1's book to note the return by 2号台")
    # ... and its open list shows it, within two seconds of the Enter on console 2.
    left = max(0.0, returned + 2.0 - time.monotonic())
    try:
        entry = wait_for(lambda: showing_text(s, 1, "已由2号台回呼"), left + 0.2,
                         what="已由2号台回呼 on console 1's open list")
    finally:
        s.front(s.console.pid)
        s.screenshot("room-returned-elsewhere")
    check(any(entry.name.strip().endswith("已由2号台回呼" + m) for m in minutes),
          f"console 1 shows {entry.name!r}")
    # Drawn, not only told: the mark stands right of the caller's time and number, where an entry
    # not yet returned is blank.
    left = entry.x + entry.width * 55 // 100
    band = s.pixels(left, entry.y + 3, entry.x + entry.width - 3 - left, entry.height - 6)
    ground = max(set(band.values()), key=list(band.values()).count)
    inked = sum(1 for colour in band.values() if colour != ground)
    check(inked >= 20, f"only {inked} pixels of the mark drawn on console 1's entry")


def a_black_holed_server_shows_not_connected_within_10_s(s):
    s.room.black_hole()
    lost = time.monotonic()
    # Calls keep coming meanwhile: rows for the outbox of both consoles.
    for command in ("scenario incoming-number@1 5 8005", "scenario incoming-number@2 6 8006",
                    "scenario missed-call@2 7 8007", "scenario answered-call@1 4 12 1"):
        s.sim.command(command)
    for k in (1, 2):
        wait_for(lambda: showing_text(s, k, NOT_CONNECTED),
                 max(0.5, lost + 10.0 - time.monotonic()),
                 what=f"{NOT_CONNECTED} in console {k}'s status bar")
    s.front(s.console.pid)
    s.screenshot("room-black-holed")


def the_server_back_clears_the_condition_and_gets_the_rows_sent_meanwhile(s):
    s.room.restore()
    for k in (1, 2):
        wait_for(lambda: showing_text(s, k, ANY_ROOM_CONDITION) is None, 30,
                 what=f"console {k}'s status bar to clear")
    wait_for(lambda: len(local_missed(s, 2)) == 2, 10, what="the second missed call on console 2")
    for k in (1, 2):
        wait_for(lambda: local_records(s, k) >= 1, 10, what=f"the answered call in console {k}'s huadan.dat")
    for k in (1, 2):
        wait_for(lambda: server_events(s, k) == local_events(s, k), 30,
                 what=f"console {k}'s events on the server")
    for number, k in (("8005", 1), ("8006", 2), ("8007", 2)):
        arrived = count(s, f"SELECT count(*) FROM room_event WHERE console = '{NAMES[k]}' AND "
                           f"(number = '{number}' OR strpos(detail, '{number}') > 0)")
        check(arrived > 0, f"the call from {number} on console {k} did not reach the server")
    s.front(s.console.pid)
    s.screenshot("room-back")


def the_servers_rows_are_the_consoles_rows_each_once(s):
    for k in (1, 2):
        server = server_events(s, k)
        local = local_events(s, k)
        check(server == local, f"console {k}: {len(local)} events here, {len(server)} on the server")
        records = count(s, f"SELECT count(*) FROM room_call_record WHERE console = '{NAMES[k]}'")
        check(records == local_records(s, k),
              f"console {k}: {local_records(s, k)} call records here, {records} on the server")
        missed = count(s, f"SELECT count(*) FROM room_missed_call WHERE console = '{NAMES[k]}'")
        check(missed == len(local_missed(s, k)),
              f"console {k}: {len(local_missed(s, k))} missed calls here, {missed} on the server")
    returns = s.room.psql("SELECT console, keyboard, port FROM room_missed_return")
    check(returns == [[NAMES[2], "2", str(MISSED_PORT)]], f"returns on the server: {returns}")
    for table in ("room_event", "room_call_record", "room_missed_call", "room_missed_return"):
        rows = count(s, f"SELECT count(*) FROM {table}")
        distinct = count(s, f"SELECT count(DISTINCT (console_id, seq)) FROM {table}")
        check(rows == distinct, f"{table}: {rows} rows, {distinct} distinct")


def the_rooms_journal_is_exported_from_console_1_with_the_keyboard(s):
    s.front(s.console.pid)
    s.read_switch()
    s.key("F11")
    for digit in SWITCH_PASSWORD:
        s.click(digit)
    s.click("确定")
    s.click("事件记录")
    # The scope's list (named 范围) shows 本台; the next choice is 全部调度台.
    scope = s.ui.find("范围", "combo box", timeout=10)
    s.click_at(*scope.centre)
    time.sleep(0.4)
    choices = [n for n in s.ui.find_all("全部调度台") if n.role != "combo box"]
    if choices:  # the click opened the list of choices
        s.click_at(*choices[0].centre)
    else:  # the list opened without items the tree shows: choose with the keys
        s.key("Down", "Return")
    s.ui.find(starts="全部调度台共", timeout=15)
    s.click("导出")
    s.ui.find(role="dialog", name="导出事件记录", timeout=10)
    target = os.path.join(s.work, "room-journal.csv")
    s.key("ctrl+a")
    s.type(target)
    s.key("Return")
    done = s.ui.find(starts="已导出全部调度台", timeout=15)
    s.screenshot("room-journal-exported")
    shown = int(done.name.split()[1])
    with open(target, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    check(rows[0][:2] == ["调度台", "时间"], f"the heading is {rows[0]}")
    check(len(rows) - 1 == shown, f"{len(rows) - 1} rows in the file, the screen says {shown}")
    consoles = {row[0] for row in rows[1:]}
    check(consoles == set(NAMES.values()), f"the file has the consoles {consoles}")
    missed = {row[0] for row in rows[1:]
              if row[2] == "未接来电" and any(MISSED_NUMBER in cell for cell in row[3:])}
    check(missed == set(NAMES.values()), f"the call missed on both is in the file for {missed}")
    s.click("返回系统管理")
    s.ui.find("事件记录", "push button", timeout=5)
    s.restart_console()


def both_consoles_end_within_3_s_of_a_logout_while_the_network_hangs(s):
    wait_for(lambda: showing_text(s, 1, ANY_ROOM_CONDITION) is None, 30,
             what="console 1 connected again after its restart")
    s.room.black_hole()
    try:
        # A call missed while the network is silent: the consoles are trying to send it.
        s.sim.command("scenario missed-call@1 9 8009")
        wait_for(lambda: any(m.get("port") == 9 for m in local_missed(s, 1)), 20,
                 what="the missed call listed on console 1")
        for proc, k in ((s.others[0].proc, 2), (s.console, 1)):
            asked = time.monotonic()
            proc.send_signal(signal.SIGTERM)
            try:
                code = proc.wait(10)
            except subprocess.TimeoutExpired:
                check(False, f"console {k} did not end within 10 s of SIGTERM")
            took = time.monotonic() - asked
            check(took < 3.0, f"console {k} took {took:.1f} s to end while the network hangs")
            check(code == 0, f"console {k} ended with status {code}")
    finally:
        s.room.restore()
    # What could not be sent waits in the outbox on disk for the next start.
    outbox = sqlite3.connect(os.path.join(data_dir(s, 1), "central_outbox.db"))
    rows = outbox.execute("SELECT CAST(payload AS TEXT), sent_at FROM outbox WHERE kind = 3").fetchall()
    outbox.close()
    waiting = [r for r in rows if '"port":9,' in r[0] and r[1] is None]
    check(len(waiting) == 1, f"the missed call waits {len(waiting)} times in console 1's outbox: {rows}")


if __name__ == "__main__":
    for tool in ("socat", "psql", os.path.join(PG_BIN, "initdb")):
        if shutil.which(tool) is None:
            print(f"SKIP: missing {tool} (./scripts/setup installs it)")
            sys.exit(SKIP)
    sys.exit(run([
        the_room_starts_with_two_consoles_on_one_server,
        a_call_missed_on_both_consoles_is_listed_on_both,
        returned_on_console_2_shows_returned_on_console_1_within_2_s,
        a_black_holed_server_shows_not_connected_within_10_s,
        the_server_back_clears_the_condition_and_gets_the_rows_sent_meanwhile,
        the_servers_rows_are_the_consoles_rows_each_once,
        the_rooms_journal_is_exported_from_console_1_with_the_keyboard,
        both_consoles_end_within_3_s_of_a_logout_while_the_network_hangs,
    ], __doc__, consoles=2, prepare=prepare))
