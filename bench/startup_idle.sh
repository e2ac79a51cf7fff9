#!/usr/bin/env bash
# Start-up time of the console to its first shown keyboard (over several starts), then its idle CPU and resident
# memory over a quiet period with the simulator's heartbeat, after a read of the switch. Under a 1024x768 virtual display.
#   bench/startup_idle.sh         BUILD_DIR (default build), BENCH_SECONDS (60), BENCH_STARTS (5), BENCH_SETTLE (40)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
export BUILD_DIR
BENCH_SECONDS=${BENCH_SECONDS:-60}
BENCH_STARTS=${BENCH_STARTS:-5}
export BENCH_SECONDS BENCH_STARTS
BIN=$BUILD_DIR/bin
. bench/shell/idle_lib.sh

enter_virtual_display "$0" "${1:-}" "$BIN/dispatch-console" "$BIN/switch-sim"

work=$(mktemp -d)
CONSOLE_PID=""
SIM_PID=""
cleanup() {
  for p in $CONSOLE_PID $SIM_PID; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

launch_sim "$work" sim

echo "start-up to the first shown keyboard (ms): own figure / from launch"
own=()
for run in $(seq 1 "$BENCH_STARTS"); do
  start_console "$work/data" "$SIM_DEVICE"
  echo "  run $run: $READY_MS / $WALL_MS (processor $READY_CPU_MS)"
  own+=("$WALL_MS")
  kill "$CONSOLE_PID"
  wait "$CONSOLE_PID" 2>/dev/null || true
  CONSOLE_PID=""
done
median=$(printf '%s\n' "${own[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "  median from launch: $median ms"

start_console "$work/data" "$SIM_DEVICE"
read_answer_commands >&"$SIM_FD"
# The read answer takes a few seconds at the line rate; start-up notices in the status bar run across it for
# half a minute. Idle is what follows.
sleep "${BENCH_SETTLE:-40}"
t0=$(cpu_ticks "$CONSOLE_PID")
sleep "$BENCH_SECONDS"
t1=$(cpu_ticks "$CONSOLE_PID")
echo "idle over $BENCH_SECONDS s with heartbeat, after a read:"
echo "  CPU $(cpu_percent $((t1 - t0)) "$BENCH_SECONDS") %  ($((t1 - t0)) ticks)"
echo "  resident $(rss_kb "$CONSOLE_PID") kB (peak $(hwm_kb "$CONSOLE_PID") kB)"
