#!/usr/bin/env bash
# Idle CPU and resident memory of the console (after a read of the switch) and of the bare Qt reference program,
# side by side in one run under one 1024x768 virtual display, each with its own simulator sending the heartbeat.
# Both have a sound device (a private sound server with a null output), as a PC has; BENCH_SOUND=0 gives neither
# one, as on a PC without sound. Fails when the console needs more CPU than the reference at idle, or more than 1.5
# times its memory. Wake-ups are the times the program's threads were put on a processor, per second.
# With BENCH_LINE_RATE=1 both simulators fill their lines with state frames at 2400 baud over the measured period
# (the console's goal there is 1.5 times the reference's CPU).
#   bench/idle_reference/measure.sh    BUILD_DIR (default build), BENCH_SECONDS (60), BENCH_SETTLE (40),
#                                      BENCH_LINE_RATE (0), BENCH_SOUND (1)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
BENCH_SECONDS=${BENCH_SECONDS:-60}
export BUILD_DIR BENCH_SECONDS
BIN=$BUILD_DIR/bin
. bench/shell/idle_lib.sh

enter_virtual_display "$0" "${1:-}" "$BIN/dispatch-console" "$BIN/switch-sim" "$BIN/idle-reference"
open_workspace
launch_sim "$work" console-sim
pids+=("$SIM_PID")
console_fd=$SIM_FD
console_device=$SIM_DEVICE
launch_sim "$work" reference-sim
pids+=("$SIM_PID")
reference_fd=$SIM_FD

start_console "$work/data" "$console_device"
pids+=("$CONSOLE_PID")
"$BIN/idle-reference" "$SIM_DEVICE" 2>"$work/reference.err" &
reference=$!
pids+=("$reference")

read_answer_commands >&"$console_fd"
# The read answer takes a few seconds at the line rate; start-up notices in the status bar run across it for
# half a minute. Idle is what follows.
sleep "${BENCH_SETTLE:-40}"
if [ "${BENCH_LINE_RATE:-0}" = 1 ]; then
  for fd in "$console_fd" "$reference_fd"; do echo "scenario flood $((BENCH_SECONDS + 5))" >&"$fd"; done
  sleep 1
fi

c0=$(cpu_ticks "$CONSOLE_PID")
r0=$(cpu_ticks "$reference")
cw0=$(wakeups "$CONSOLE_PID")
rw0=$(wakeups "$reference")
sleep "$BENCH_SECONDS"
c1=$(cpu_ticks "$CONSOLE_PID")
r1=$(cpu_ticks "$reference")
cw1=$(wakeups "$CONSOLE_PID")
rw1=$(wakeups "$reference")
crss=$(rss_kb "$CONSOLE_PID")
rrss=$(rss_kb "$reference")
canon=$(anon_kb "$CONSOLE_PID")
ranon=$(anon_kb "$reference")

ccpu=$(cpu_percent $((c1 - c0)) "$BENCH_SECONDS")
rcpu=$(cpu_percent $((r1 - r0)) "$BENCH_SECONDS")
what=idle
[ "${BENCH_LINE_RATE:-0}" = 1 ] && what="line rate"
[ "${BENCH_SOUND:-1}" = 0 ] && what="$what, no sound device"
printf '%s over %s s   %10s %12s %12s %16s\n' "$what" "$BENCH_SECONDS" "CPU %" "wake-ups/s" "resident kB" \
  "of it private kB"
printf '  console            %10s %12s %12s %16s\n' "$ccpu" "$(per_second $((cw1 - cw0)) "$BENCH_SECONDS")" "$crss" \
  "$canon"
printf '  reference          %10s %12s %12s %16s\n' "$rcpu" "$(per_second $((rw1 - rw0)) "$BENCH_SECONDS")" "$rrss" \
  "$ranon"
# A tick of CPU time is the resolution: compare with one tick of slack.
goal=1.0
[ "${BENCH_LINE_RATE:-0}" = 1 ] && goal=1.5
verdict=$(awk -v c=$((c1 - c0)) -v r=$((r1 - r0)) -v cm="$crss" -v rm="$rrss" -v g="$goal" 'BEGIN {
  cpu = (c <= g * r + 1); mem = (cm <= 1.5 * rm)
  printf "cpu ratio %.2f (%s), memory ratio %.2f (%s)\n", (r > 0 ? c / r : 0),
         cpu ? "within " g "x" : "OVER " g "x",
         cm / rm, mem ? "within 1.5x" : "OVER 1.5x"
  exit !(cpu && mem) }') && ok=0 || ok=1
echo "$verdict"
exit $ok
