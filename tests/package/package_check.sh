#!/usr/bin/env bash
# Makes the two Debian packages from the build tree, checks what they hold (desktop entries that validate, the
# run-time Qt plugins among the Depends, the system-wide console.ini as a conffile), unpacks them into a temporary
# root (dpkg -x) and runs the unpacked console from another working directory against the unpacked switch-sim, as
# an unprivileged user in dialout: the sounds come from the share directory, the data files go to the per-user
# location, --version prints the version, an unknown option exits non-zero and names it. As root the data still
# go to the per-user location, never beside the program. SIGTERM (a logout) writes a queued call record and the
# journal and removes the serial lock file; a console killed with SIGKILL reconnects at once to the same
# simulator; another user's stale lock file is named on the console's status. Exits 77 (skipped) when a tool is
# missing.
#   package_check.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")

for tool in cpack dpkg-deb dpkg-shlibdeps setpriv desktop-file-validate python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (./scripts/setup installs it)"; exit 77; }
done
dialout=$(getent group dialout | cut -d: -f3)
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --groups="${dialout:-20}")
else
  as_user=()
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
expect() {  # description, command...
  local what=$1; shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}

(cd "$build_dir" && cpack --config CPackConfig.cmake -B "$work/packages" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"; echo "FAIL cpack"; exit 1; }
version=$("$build_dir/bin/dispatch-console" --version | awk '{print $2}')
console_deb=$work/packages/dispatch-console_${version}_amd64.deb
sim_deb=$work/packages/dispatch-console-sim_${version}_amd64.deb
for deb in "$console_deb" "$sim_deb"; do
  [ -f "$deb" ] || { ls "$work/packages"; echo "FAIL no package $(basename "$deb")"; exit 1; }
done
ok "packages $(basename "$console_deb") and $(basename "$sim_deb")"

contents=$(dpkg-deb -c "$console_deb" | awk '{print $6}')
for path in ./usr/bin/dispatch-console ./usr/share/dispatch-console/ring1.wav ./usr/share/dispatch-console/RING8.WAV \
            ./usr/share/dispatch-console/alm.wav ./usr/share/dispatch-console/STOP.WAV \
            ./usr/share/dispatch-console/autostart/dispatch-console.desktop \
            ./usr/share/applications/dispatch-console.desktop \
            ./usr/share/icons/hicolor/scalable/apps/dispatch-console.svg \
            ./usr/share/icons/hicolor/48x48/apps/dispatch-console.png \
            ./usr/share/man/man1/dispatch-console.1.gz ./usr/share/doc/dispatch-console/copyright \
            ./usr/share/doc/dispatch-console/changelog.gz ./usr/share/doc/dispatch-console/manual/index.html \
            ./usr/share/doc/dispatch-console/manual/images/kb1.png; do
  grep -qxF "$path" <<<"$contents" || fail "dispatch-console lacks $path"
done
grep -q switch-sim <<<"$contents" && fail "the simulator is in the console's package"
# The desktop entry's manual action opens a file the package holds.
manual_action=$(dpkg-deb --fsys-tarfile "$console_deb" | tar -xOf - ./usr/share/applications/dispatch-console.desktop |
  sed -n 's/^Exec=xdg-open //p')
grep -qxF ".$manual_action" <<<"$contents" || fail "the desktop entry's manual action opens '$manual_action'"
sim_contents=$(dpkg-deb -c "$sim_deb" | awk '{print $6}')
grep -qxF ./usr/bin/switch-sim <<<"$sim_contents" || fail "dispatch-console-sim lacks /usr/bin/switch-sim"
depends=$(dpkg-deb -f "$console_deb" Depends)
for dep in libqt6core6 libqt6widgets6 libqt6serialport6 fonts-noto-cjk qt6-qpa-plugins libqt6sql6-sqlite \
           qt6-translations-l10n; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$console_deb" Version)" = "$version" ] || fail "package version is not $version"
grep -qxF ./etc/dispatch-console/console.ini <<<"$contents" || fail "dispatch-console lacks /etc/dispatch-console/console.ini"
conffiles=$(dpkg-deb --ctrl-tarfile "$console_deb" | tar -xOf - ./conffiles 2>/dev/null || true)
grep -qxF /etc/dispatch-console/console.ini <<<"$conffiles" || fail "console.ini is no conffile: '$conffiles'"
ok "package contents and dependencies"

root=$work/root
dpkg -x "$console_deb" "$root"
dpkg -x "$sim_deb" "$root"
chmod -R a+rX "$work"

for entry in "$root/usr/share/applications/dispatch-console.desktop" \
             "$root/usr/share/dispatch-console/autostart/dispatch-console.desktop"; do
  expect "desktop-file-validate ${entry#"$root"}" desktop-file-validate "$entry"
done
expect "the autostart entry starts nothing once the program is gone (TryExec)" \
  grep -qx "TryExec=dispatch-console" "$root/usr/share/dispatch-console/autostart/dispatch-console.desktop"
expect "the shipped system-wide console.ini names no data directory" \
  bash -c "! grep -q '^dataDir' '$root/etc/dispatch-console/console.ini'"
console=$root/usr/bin/dispatch-console
elsewhere=$work/elsewhere
home=$work/home
mkdir -p "$elsewhere" "$home"
chown -R 65534:65534 "$elsewhere" "$home" 2>/dev/null || true
cd "$elsewhere"
run() { env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@"; }
# The same in the background, $! being the program itself (each step execs the next).
spawn() { env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@" & }

out=$(run "$console" --version)
expect "--version prints '$out'" test "$out" = "dispatch-console $version"

set +e
err=$(run "$console" --bogus 2>&1 >/dev/null)
status=$?
set -e
expect "an unknown option exits with status 2 (got $status)" test "$status" -eq 2
expect "the error names the option: $err" grep -q -- "unknown option --bogus" <<<"$err"

help=$(run "$console" --help)
per_user=$home/.local/share/dispatch-console
expect "--help names the per-user data directory" grep -qF "Data directory in use: $per_user" <<<"$help"

# The simulator on a line the unprivileged user owns, named in that user's console.ini.
mkdir -p "$per_user"
printf '[serial]\nport1=%s\n' "$home/line" >"$per_user/console.ini"
chown -R 65534:65534 "$home" 2>/dev/null || true
mkfifo "$work/sim-in"
run "$root/usr/bin/switch-sim" --link "$home/line" --heartbeat-ms 200 <"$work/sim-in" >"$work/sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/sim-in"
for _ in $(seq 1 100); do [ -e "$home/line" ] && break; sleep 0.1; done
[ -e "$home/line" ] || { cat "$work/sim.log"; echo "FAIL simulator made no line"; exit 1; }

spawn env CONSOLE_READY_REPORT=1 QT_QPA_PLATFORM=offscreen "$console" >"$work/console.out" 2>"$work/console.err"
pids+=($!)
for _ in $(seq 1 300); do grep -q '^ready ' "$work/console.err" && break; sleep 0.1; done
report=$(grep '^dispatch-console ' "$work/console.err" || true)
expect "the console started ($(head -c 300 "$work/console.err" | tr '\n' ' '))" grep -q '^ready ' "$work/console.err"
expect "data files in the per-user location: $report" grep -qF "data directory $per_user;" <<<"$report"
expect "sounds from the share directory" grep -qF "sounds from $root/usr/share/dispatch-console;" <<<"$report"
expect "the simulator's line opened" grep -qF "使用串口1" <<<"$report"
expect "tamsor.dat written in the per-user location" test -s "$per_user/tamsor.dat"
expect "nothing written beside the program" test ! -e "$root/usr/bin/tamsor.dat"
console_pid=${pids[-1]}

# The lock file the serial library made for the line, found while the console holds it.
lock_file=""
for dir in /var/lock /run/lock /tmp /var/tmp; do
  for f in "$dir"/LCK..*; do
    [ -f "$f" ] && [ "$(head -n1 "$f" | tr -d ' ')" = "$console_pid" ] && lock_file=$f && break 2
  done
done
expect "the console holds a lock file for its line (${lock_file:-none})" test -n "$lock_file"

# Journal rows of a kind (python3's sqlite3: no other client needed).
journal_rows() {  # data_dir kind
  python3 - "$1/journal.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
for (detail,) in db.execute("SELECT detail FROM events WHERE kind = ? ORDER BY id", (int(sys.argv[2]),)):
    print(detail)
PY
}
kind_record_failed=5
kind_exit=28
console_has_line() {  # pid: whether the process has the simulator's pseudo-terminal open
  local pts
  pts=$(readlink -f "$home/line")
  for fd in /proc/"$1"/fd/*; do [ "$(readlink "$fd")" = "$pts" ] && return 0; done
  return 1
}

# A killed console (SIGKILL: no chance to clean up) and a new one against the same running simulator: the new one
# has the line within 3 s.
kill -KILL "$console_pid"
wait "$console_pid" 2>/dev/null || true
spawn env CONSOLE_READY_REPORT=1 QT_QPA_PLATFORM=offscreen "$console" >"$work/console2.out" 2>"$work/console2.err"
console_pid=$!
pids+=("$console_pid")
for _ in $(seq 1 300); do grep -q '^ready ' "$work/console2.err" && break; sleep 0.1; done
for _ in $(seq 1 30); do console_has_line "$console_pid" && break; sleep 0.1; done
expect "a console restarted after SIGKILL has the line within 3 s of being ready" console_has_line "$console_pid"
expect "... and says so: $(grep '^dispatch-console ' "$work/console2.err" || true)" \
  grep -qF "使用串口1" "$work/console2.err"

# A call record that cannot reach huadan.dat waits in memory; SIGTERM (a logout) puts it into huadan.pending,
# writes the journal (the record's event and the exit) and closes the line, removing the lock file.
kill -TERM "$console_pid"
wait "$console_pid" 2>/dev/null || true
rm -f "$per_user/huadan.dat" "$per_user/huadan.pending"
: >"$per_user/huadan.dat"
chmod 444 "$per_user/huadan.dat"
chown 65534:65534 "$per_user/huadan.dat" 2>/dev/null || true
spawn env CONSOLE_READY_REPORT=1 QT_QPA_PLATFORM=offscreen "$console" >"$work/console3.out" 2>"$work/console3.err"
console_pid=$!
pids+=("$console_pid")
for _ in $(seq 1 300); do grep -q '^ready ' "$work/console3.err" && break; sleep 0.1; done
printf 'call-start 3 12\nsleep 300\nstate 3 0\n' >&3
for _ in $(seq 1 100); do
  [ -n "$(journal_rows "$per_user" "$kind_record_failed" 2>/dev/null)" ] && break
  sleep 0.1
done
expect "the record waits in memory (journaled as such)" test -n "$(journal_rows "$per_user" "$kind_record_failed")"
kill -TERM "$console_pid"
status=0
wait "$console_pid" || status=$?
expect "SIGTERM ends the console with status 0 (got $status)" test "$status" -eq 0
expect "the queued record is in huadan.pending" test -s "$per_user/huadan.pending"
expect "the journal holds the exit at the end of the session: $(journal_rows "$per_user" "$kind_exit" | tr '\n' ' ')" \
  grep -qF "系统退出（会话结束）" <<<"$(journal_rows "$per_user" "$kind_exit")"
expect "the lock file is gone" test ! -e "$lock_file"

# Another user's console was killed and left its lock file in the sticky lock directory: this user's console
# cannot remove it and says what holds the line.
chmod 644 "$per_user/huadan.dat"
if [ "$(id -u)" -eq 0 ] && [ -n "$lock_file" ] && [ -k "$(dirname "$lock_file")" ]; then
  sh -c 'exit 0' &
  dead_pid=$!
  wait "$dead_pid"
  printf '%s\ndispatch-console\n%s\n' "$dead_pid" "$(uname -n)" >"$lock_file"
  chown 1:1 "$lock_file"
  spawn env CONSOLE_READY_REPORT=1 QT_QPA_PLATFORM=offscreen "$console" >"$work/console4.out" 2>"$work/console4.err"
  console_pid=$!
  pids+=("$console_pid")
  for _ in $(seq 1 300); do grep -q '^ready ' "$work/console4.err" && break; sleep 0.1; done
  locked="串口1被锁定（$(basename "$lock_file")，进程已不在）"
  expect "a stale lock of another user reads '$locked': $(grep '^dispatch-console ' "$work/console4.err" || true)" \
    grep -qF "$locked" "$work/console4.err"
  kill -TERM "$console_pid"
  wait "$console_pid" 2>/dev/null || true
  rm -f "$lock_file"
fi

# Root, as an administrator's first try: the data go to root's per-user location, never beside the program.
root_home=$work/root-home
mkdir -p "$root_home"
as_root() { env -i PATH=/usr/bin:/bin HOME="$root_home" QT_QPA_PLATFORM=offscreen "$@"; }
if [ "$(id -u)" -eq 0 ]; then
  help=$(as_root "$console" --help)
  expect "as root, --help names root's per-user data directory" \
    grep -qF "Data directory in use: $root_home/.local/share/dispatch-console" <<<"$help"
  echo 12345678901 | as_root "$console" --set-service-code ident >/dev/null 2>&1 || true
  expect "as root, --set-service-code writes root's per-user console.ini" \
    test -s "$root_home/.local/share/dispatch-console/console.ini"
  expect "as root, nothing is written under the program's /usr" \
    test -z "$(find "$root/usr" -type f -newer "$console_deb")"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
