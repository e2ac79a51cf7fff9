# Shared by the package tests (sourced, not run): making the two packages, and the checks of an installed console
# that hold wherever the packages were put, an unpacked tree on this machine or a clean root where apt installed
# them.
#
# The run checks see two kinds of path: the program's (what the console and switch-sim are given and report) and
# this script's, which is the program's path behind $sysroot ("" when both see the same tree). They use:
#   sysroot      the root the programs run in, as this script sees it ("" for none)
#   usr_dir      the package's /usr as the programs see it
#   as_user      command prefix that runs a program as the unprivileged operator (in dialout)
#   as_admin     command prefix that runs a program as root
#   user_home    the operator's home, admin_home root's, both as the programs see them
#   user_owner   uid:gid of the operator, for the files this script puts into the home
#   console_env  VAR=value words for the console's display (offscreen, or an X display)
#   work         a scratch directory of this script; pids the background processes to end at exit
#   mark_file    a file made just before the packages were put into place (for "nothing written under /usr")

failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
skip() { echo "SKIP: $*"; exit 77; }
expect() {  # description, command...
  local what=$1; shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
  fi
}

# Makes both packages from the build tree into DIR; sets version, console_deb and sim_deb.
make_packages() {  # build_dir dir
  (cd "$1" && cpack --config CPackConfig.cmake -B "$2" >"$2.log" 2>&1) || {
    cat "$2.log"; echo "FAIL cpack"; exit 1; }
  version=$("$1/bin/dispatch-console" --version | awk '{print $2}')
  console_deb=$2/dispatch-console_${version}_amd64.deb
  sim_deb=$2/dispatch-console-sim_${version}_amd64.deb
  local deb
  for deb in "$console_deb" "$sim_deb"; do
    [ -f "$deb" ] || { ls "$2"; echo "FAIL no package $(basename "$deb")"; exit 1; }
  done
  ok "packages $(basename "$console_deb") and $(basename "$sim_deb")"
}

# Journal rows of a kind (python3's sqlite3: no other client needed).
journal_rows() {  # data_dir (this script's path) kind
  python3 - "$1/journal.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
for (detail,) in db.execute("SELECT detail FROM events WHERE kind = ? ORDER BY id", (int(sys.argv[2]),)):
    print(detail)
PY
}
# How many rows of a kind; none while journal.db is not there yet.
journal_count() {  # data_dir (this script's path) kind
  { journal_rows "$1" "$2" 2>/dev/null || true; } | wc -l
}
kind_record_failed=5
kind_record_written=4
kind_serial_opened=12
kind_exit=28

wait_ready() {  # err_file
  for _ in $(seq 1 300); do grep -qs '^ready ' "$1" && return 0; sleep 0.1; done
  return 1
}

# As the operator, from another working directory, in the background: $! is the console itself (each step of
# the prefix execs the next).
spawn_console() {  # err_file out_file
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$user_home" "${console_env[@]}" CONSOLE_READY_REPORT=1 \
    "$usr_dir/bin/dispatch-console" >"$2" 2>"$1" &
}
run_as_user() { "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$user_home" QT_QPA_PLATFORM=offscreen "$@"; }
run_as_admin() { "${as_admin[@]}" env -i PATH=/usr/bin:/bin HOME="$admin_home" QT_QPA_PLATFORM=offscreen "$@"; }

# Whether the process has the simulator's pseudo-terminal open (compared by device, so that the same terminal
# is found whatever path this script and the process see it under).
console_has_line() {  # pid line (this script's path)
  local want fd
  want=$(stat -L -c %t:%T "$2" 2>/dev/null) || return 1
  for fd in /proc/"$1"/fd/*; do
    [ "$(stat -L -c %t:%T "$fd" 2>/dev/null)" = "$want" ] && return 0
  done
  return 1
}

# The console as the operator and as root, against the installed switch-sim: version and options, the data in
# the per-user location and the sounds from the share directory, the journal in use, a killed console back on
# the line at once, SIGTERM with a queued record, another user's stale lock named, and root's data never under
# /usr.
check_installed_console() {
  local console=$usr_dir/bin/dispatch-console
  local out err status help

  out=$(run_as_user "$console" --version)
  # A build without history adds why in parentheses.
  expect "--version prints '$out'" test "${out%% (*}" = "dispatch-console $version"
  set +e
  err=$(run_as_user "$console" --bogus 2>&1 >/dev/null)
  status=$?
  set -e
  expect "an unknown option exits with status 2 (got $status)" test "$status" -eq 2
  expect "the error names the option: $err" grep -q -- "unknown option --bogus" <<<"$err"

  help=$(run_as_user "$console" --help)
  local per_user=$user_home/.local/share/dispatch-console
  local data=$sysroot$per_user
  expect "--help names the per-user data directory" grep -qF "Data directory in use: $per_user" <<<"$help"

  # The simulator on a line the operator owns, named in the operator's console.ini.
  local line=$user_home/line
  mkdir -p "$data"
  printf '[serial]\nport1=%s\n' "$line" >"$data/console.ini"
  chown -R "$user_owner" "$sysroot$user_home"
  mkfifo "$work/sim-in"
  "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$user_home" \
    "$usr_dir/bin/switch-sim" --link "$line" --heartbeat-ms 200 <"$work/sim-in" >"$work/sim.log" 2>&1 &
  pids+=($!)
  exec 3>"$work/sim-in"
  for _ in $(seq 1 100); do [ -e "$sysroot$line" ] && break; sleep 0.1; done
  [ -e "$sysroot$line" ] || { cat "$work/sim.log"; echo "FAIL simulator made no line"; exit 1; }

  spawn_console "$work/console.err" "$work/console.out"
  local console_pid=$!
  pids+=("$console_pid")
  wait_ready "$work/console.err" || true
  local report
  report=$(grep '^dispatch-console ' "$work/console.err" || true)
  expect "the console started ($(head -c 300 "$work/console.err" | tr '\n' ' '))" grep -q '^ready ' "$work/console.err"
  expect "data files in the per-user location: $report" grep -qF "data directory $per_user;" <<<"$report"
  expect "sounds from the share directory" grep -qF "sounds from $usr_dir/share/dispatch-console;" <<<"$report"
  expect "the simulator's line opened" grep -qF "使用串口1" <<<"$report"
  expect "Qt's own Chinese texts are found" bash -c "! grep -q '\.qm not found' '$work/console.err'"
  expect "tamsor.dat written in the per-user location" test -s "$data/tamsor.dat"
  expect "nothing written beside the program" test ! -e "$sysroot$usr_dir/bin/tamsor.dat"
  for _ in $(seq 1 50); do
    [ -n "$(journal_rows "$data" "$kind_serial_opened" 2>/dev/null)" ] && break
    sleep 0.1
  done
  expect "the journal is in use (the line's opening is in journal.db)" \
    test -n "$(journal_rows "$data" "$kind_serial_opened" 2>/dev/null)"

  # The lock file the serial library made for the line, found while the console holds it (a lock directory
  # that is a link is looked at under its target's name, so that a link out of the root is never followed).
  local lock_file="" dir f
  for dir in /run/lock /var/lock /tmp /var/tmp; do
    [ -L "$sysroot$dir" ] && continue
    for f in "$sysroot$dir"/LCK..*; do
      [ -f "$f" ] && [ "$(head -n1 "$f" | tr -d ' ')" = "$console_pid" ] && lock_file=$f && break 2
    done
  done
  expect "the console holds a lock file for its line (${lock_file:-none})" test -n "$lock_file"

  # A killed console (SIGKILL: no chance to clean up) and a new one against the same running simulator: the
  # new one has the line within 3 s.
  kill -KILL "$console_pid"
  wait "$console_pid" 2>/dev/null || true
  spawn_console "$work/console2.err" "$work/console2.out"
  console_pid=$!
  pids+=("$console_pid")
  wait_ready "$work/console2.err" || true
  for _ in $(seq 1 30); do console_has_line "$console_pid" "$sysroot$line" && break; sleep 0.1; done
  expect "a console restarted after SIGKILL has the line within 3 s of being ready" \
    console_has_line "$console_pid" "$sysroot$line"
  expect "... and says so: $(grep '^dispatch-console ' "$work/console2.err" || true)" \
    grep -qF "使用串口1" "$work/console2.err"

  # A call record that cannot reach huadan.dat waits in memory; SIGTERM (a logout) puts it into huadan.pending,
  # writes the journal (the record's event and the exit) and closes the line, removing the lock file.
  kill -TERM "$console_pid"
  wait "$console_pid" 2>/dev/null || true
  rm -f "$data/huadan.dat" "$data/huadan.pending"
  : >"$data/huadan.dat"
  chmod 444 "$data/huadan.dat"
  chown "$user_owner" "$data/huadan.dat"
  spawn_console "$work/console3.err" "$work/console3.out"
  console_pid=$!
  pids+=("$console_pid")
  wait_ready "$work/console3.err" || true
  printf 'call-start 3 12\nsleep 300\nstate 3 0\n' >&3
  for _ in $(seq 1 100); do
    [ -n "$(journal_rows "$data" "$kind_record_failed" 2>/dev/null)" ] && break
    sleep 0.1
  done
  expect "the record waits in memory (journaled as such)" test -n "$(journal_rows "$data" "$kind_record_failed")"
  kill -TERM "$console_pid"
  status=0
  wait "$console_pid" || status=$?
  expect "SIGTERM ends the console with status 0 (got $status)" test "$status" -eq 0
  expect "the queued record is in huadan.pending" test -s "$data/huadan.pending"
  expect "the journal holds the exit at the end of the session: $(journal_rows "$data" "$kind_exit" | tr '\n' ' ')" \
    grep -qF "系统退出（会话结束）" <<<"$(journal_rows "$data" "$kind_exit")"
  expect "the lock file is gone" test ! -e "$lock_file"

  # Another user's console was killed and left its lock file in the sticky lock directory: the operator's
  # console cannot remove it and says what holds the line.
  chmod 644 "$data/huadan.dat"
  if [ "$(id -u)" -eq 0 ] && [ -n "$lock_file" ] && [ -k "$(dirname "$lock_file")" ]; then
    sh -c 'exit 0' &
    local dead_pid=$!
    wait "$dead_pid"
    printf '%s\ndispatch-console\n%s\n' "$dead_pid" "$(uname -n)" >"$lock_file"
    chown 1:1 "$lock_file"
    spawn_console "$work/console4.err" "$work/console4.out"
    console_pid=$!
    pids+=("$console_pid")
    wait_ready "$work/console4.err" || true
    local locked="串口1被锁定（$(basename "$lock_file")，进程已不在）"
    expect "a stale lock of another user reads '$locked': $(grep '^dispatch-console ' "$work/console4.err" || true)" \
      grep -qF "$locked" "$work/console4.err"
    kill -TERM "$console_pid"
    wait "$console_pid" 2>/dev/null || true
    rm -f "$lock_file"
  fi

  # Root, as an administrator's first try: the data go to root's per-user location, never beside the program.
  if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$sysroot$admin_home"
    help=$(run_as_admin "$console" --help)
    expect "as root, --help names root's per-user data directory" \
      grep -qF "Data directory in use: $admin_home/.local/share/dispatch-console" <<<"$help"
    echo 12345678901 | run_as_admin "$console" --set-service-code ident >/dev/null 2>&1 || true
    expect "as root, --set-service-code writes root's per-user console.ini" \
      test -s "$sysroot$admin_home/.local/share/dispatch-console/console.ini"
    expect "as root, nothing is written under the program's /usr" \
      test -z "$(find "$sysroot$usr_dir" -type f -newer "$mark_file")"
  fi
}
