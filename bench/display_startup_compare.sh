#!/usr/bin/env bash
# Start-up of this build's console in the standard look beside another build's console (the look as it was,
# OTHER_BUILD), and this build's in 夜间 at 150 %: each started in turn against its own simulator under one 1024x768
# virtual display, to its first drawn keyboard. Prints each run and the medians of the wall time from launch and of
# the processor time (the figure a busy machine does not blur), and this build's standard look against the other.
#   OTHER_BUILD=/path/to/other/build bench/display_startup_compare.sh   BUILD_DIR (default build), BENCH_STARTS (7)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
OTHER_BUILD=$(realpath -m "${OTHER_BUILD:?set OTHER_BUILD to the build directory to compare with}")
BENCH_STARTS=${BENCH_STARTS:-7}
export BUILD_DIR OTHER_BUILD BENCH_STARTS
BIN=$BUILD_DIR/bin
. bench/shell/idle_lib.sh

enter_virtual_display "$0" "${1:-}" "$BIN/dispatch-console" "$BIN/switch-sim" "$OTHER_BUILD/bin/dispatch-console"
open_workspace
launch_sim "$work" sim
pids+=("$SIM_PID")
device=$SIM_DEVICE

# run_one BIN DATA [MORE_INI]: one start of the console of that bin directory; appends "wall cpu" to $DATA/runs.
run_one() {
  local bin=$1 data=$2 more=${3:-}
  BIN=$bin start_console "$data" "$device" "$more"
  echo "$WALL_MS $READY_CPU_MS" >>"$data/runs"
  kill "$CONSOLE_PID"
  wait "$CONSOLE_PID" 2>/dev/null || true
}
echo "start-up to the first drawn keyboard (ms, wall from launch / processor): this 标准, other, this 夜间 150 %"
for run in $(seq 1 "$BENCH_STARTS"); do
  run_one "$BIN" "$work/this"
  run_one "$OTHER_BUILD/bin" "$work/other"
  run_one "$BIN" "$work/night" $'[display]\nscheme=night\ntextSize=150\n'
  echo "  run $run: $(tail -1 "$work/this/runs" | tr ' ' /); $(tail -1 "$work/other/runs" | tr ' ' /);" \
       "$(tail -1 "$work/night/runs" | tr ' ' /)"
done
for which in this other night; do
  wall=$(cut -d' ' -f1 "$work/$which/runs" | median)
  cpu=$(cut -d' ' -f2 "$work/$which/runs" | median)
  echo "  $which: median $wall ms from launch, $cpu ms of processor time"
  eval "${which}_cpu=$cpu; ${which}_wall=$wall"
done
awk -v a="$this_cpu" -v b="$other_cpu" -v c="$this_wall" -v d="$other_wall" \
  'BEGIN { printf "  标准 against the other build: processor time %.2f, wall time %.2f\n", a / b, c / d }'
