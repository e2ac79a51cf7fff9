#!/usr/bin/env bash
# The room's idle cost, measured in the console itself under a 1024x768 virtual display, after a read
# of the switch: CPU and wake-ups (voluntary context switches of all its threads) over a quiet period
# without [central], with the server connected, with the server unreachable (its proxy gone), and with
# a room condition in the status bar but no sync (a url without a database), for what showing costs.
#   bench/central/room_idle.sh    BUILD_DIR (default build), BENCH_SECONDS (60), BENCH_SETTLE (40)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
export BUILD_DIR
BENCH_SECONDS=${BENCH_SECONDS:-60}
BENCH_SETTLE=${BENCH_SETTLE:-40}
export BENCH_SECONDS BENCH_SETTLE
BIN=$BUILD_DIR/bin
. bench/shell/idle_lib.sh

enter_virtual_display "$0" "${1:-}" "$BIN/dispatch-console" "$BIN/switch-sim"

PG=/usr/lib/postgresql/15/bin
work=$(mktemp -d)
chmod 755 "$work"
CONSOLE_PID=""
SIM_PID=""
PROXY_PID=""
as_server() { if [ "$(id -u)" = 0 ]; then setpriv --reuid=postgres --regid=postgres --clear-groups "$@"; else "$@"; fi; }
cleanup() {
  for p in $CONSOLE_PID $SIM_PID $PROXY_PID; do kill "$p" 2>/dev/null || true; done
  as_server "$PG/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/pg"
[ "$(id -u)" = 0 ] && chown postgres "$work/pg"
as_server "$PG/initdb" -D "$work/pg/data" -U postgres --auth=trust --no-sync >/dev/null
as_server "$PG/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
  -o "-c listen_addresses='' -k $work/pg -p 5432" start >/dev/null
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
setsid socat "TCP-LISTEN:$port,bind=127.0.0.1,fork,reuseaddr" "UNIX-CONNECT:$work/pg/.s.PGSQL.5432" &
PROXY_PID=$!

# CPU ticks and wake-ups of every thread of the process.
wake_ups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
measure() {
  local what=$1
  sleep "$BENCH_SETTLE"
  local t0 w0 t1 w1
  t0=$(cpu_ticks "$CONSOLE_PID"); w0=$(wake_ups "$CONSOLE_PID")
  sleep "$BENCH_SECONDS"
  t1=$(cpu_ticks "$CONSOLE_PID"); w1=$(wake_ups "$CONSOLE_PID")
  printf '%-32s CPU %s %%  wake-ups %s/s\n' "$what" "$(cpu_percent $((t1 - t0)) "$BENCH_SECONDS")" \
    "$(awk -v w=$((w1 - w0)) -v s="$BENCH_SECONDS" 'BEGIN { printf "%.1f", w / s }')"
}

launch_sim "$work" sim
echo "idle over $BENCH_SECONDS s after $BENCH_SETTLE s of settling, heartbeat on the line, after a read:"

start_console "$work/alone" "$SIM_DEVICE"
read_answer_commands >&"$SIM_FD"
measure "without [central]:"
kill "$CONSOLE_PID"; wait "$CONSOLE_PID" 2>/dev/null || true

start_console "$work/room" "$SIM_DEVICE" \
  "[central]
url=postgresql://postgres@127.0.0.1:$port/postgres
console=bench-1
"
read_answer_commands >&"$SIM_FD"
measure "with the server connected:"
kill "$PROXY_PID"; wait "$PROXY_PID" 2>/dev/null || true; PROXY_PID=""
pkill -f "TCP-LISTEN:$port" 2>/dev/null || true
measure "with the server unreachable:"
kill "$CONSOLE_PID"; wait "$CONSOLE_PID" 2>/dev/null || true

# The same standing condition in the status bar without any sync: what showing it costs.
start_console "$work/shown" "$SIM_DEVICE" \
  "[central]
url=postgresql://postgres@127.0.0.1:$port/
"
read_answer_commands >&"$SIM_FD"
measure "a room condition shown, no sync:"
