#!/usr/bin/env bash
# Start-up to the first shown window, from launch, of the console and of the bare Qt reference (bench/idle_reference),
# started in turn against their own simulators under one 1024x768 virtual display; prints each run and the medians
# and their ratio (the goal is at most 1.5), of the wall time and of the processor time each used to get there (the
# latter is what a busy machine does not blur).
#   bench/startup_compare.sh     BUILD_DIR (default build), BENCH_STARTS (5), REFERENCE (default BUILD_DIR's
#                                idle-reference; set it to compare the console of another build tree)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
BENCH_STARTS=${BENCH_STARTS:-5}
export BUILD_DIR BENCH_STARTS
BIN=$BUILD_DIR/bin
REFERENCE=$(realpath -m "${REFERENCE:-$BIN/idle-reference}")
export REFERENCE
. bench/shell/idle_lib.sh

enter_virtual_display "$0" "${1:-}" "$BIN/dispatch-console" "$BIN/switch-sim" "$REFERENCE"
open_workspace
launch_sim "$work" console-sim
pids+=("$SIM_PID")
console_device=$SIM_DEVICE
launch_sim "$work" reference-sim
pids+=("$SIM_PID")
reference_device=$SIM_DEVICE

# start_reference: launch to its "ready" line, in WALL_MS; its processor time in READY_CPU_MS.
start_reference() {
  local t0
  t0=$(date +%s%N)
  CONSOLE_READY_REPORT=1 "$REFERENCE" "$reference_device" 2>"$work/reference.err" &
  REFERENCE_PID=$!
  for _ in $(seq 1 3000); do grep -q '^ready' "$work/reference.err" && break; sleep 0.01; done
  WALL_MS=$(( ($(date +%s%N) - t0) / 1000000 ))
  READY_CPU_MS=$(sed -n 's/^ready .* cpu \([0-9]*\).*/\1/p' "$work/reference.err")
}

console_runs=()
reference_runs=()
console_cpu=()
reference_cpu=()
echo "start-up to the first shown window, from launch (ms): console / reference; processor time (ms) console / reference"
for run in $(seq 1 "$BENCH_STARTS"); do
  start_console "$work/data" "$console_device"
  console_runs+=("$WALL_MS")
  console_cpu+=("$READY_CPU_MS")
  kill "$CONSOLE_PID"
  wait "$CONSOLE_PID" 2>/dev/null || true
  start_reference
  reference_runs+=("$WALL_MS")
  reference_cpu+=("$READY_CPU_MS")
  kill "$REFERENCE_PID"
  wait "$REFERENCE_PID" 2>/dev/null || true
  echo "  run $run: ${console_runs[-1]} / ${reference_runs[-1]}; ${console_cpu[-1]} / ${reference_cpu[-1]}"
done
c=$(printf '%s\n' "${console_runs[@]}" | median)
r=$(printf '%s\n' "${reference_runs[@]}" | median)
awk -v c="$c" -v r="$r" 'BEGIN { printf "  medians: console %d ms, reference %d ms, ratio %.2f\n", c, r, (r > 0 ? c / r : 0) }'
c=$(printf '%s\n' "${console_cpu[@]}" | median)
r=$(printf '%s\n' "${reference_cpu[@]}" | median)
awk -v c="$c" -v r="$r" 'BEGIN { printf "  processor time medians: console %d ms, reference %d ms, ratio %.2f\n", c, r, (r > 0 ? c / r : 0) }'
