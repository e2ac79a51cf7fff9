# Helpers for the idle and start-up measurements: the virtual display, a scratch directory, the simulator on a
# pseudo-terminal, a sound device, CPU and memory from /proc. Sourced by bench/startup_idle.sh,
# bench/startup_compare.sh and bench/idle_reference/measure.sh.

# enter_virtual_display SCRIPT FIRST_ARGUMENT PROGRAM...: outside the display (FIRST_ARGUMENT is not
# --inside-virtual-display), checks that each program is built and runs SCRIPT again under a 1024x768 virtual
# display in place of this shell; inside, sets Qt to draw on it.
enter_virtual_display() {
  local script=$1 first=$2
  shift 2
  if [ "$first" != "--inside-virtual-display" ]; then
    for p in "$@"; do
      [ -x "$p" ] || { echo "build first: $p is missing" >&2; exit 1; }
    done
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$script" --inside-virtual-display
  fi
  export QT_QPA_PLATFORM=xcb
}

# open_workspace: a scratch directory in $work and a list $pids of processes to end, both cleared when the script
# exits, and the sound device started (its server is in $pids) unless BENCH_SOUND=0 asks for a PC without one.
open_workspace() {
  work=$(mktemp -d)
  pids=()
  trap close_workspace EXIT
  if [ "${BENCH_SOUND:-1}" = 0 ]; then
    # No sound server to find: the programs run as on a PC without a sound device.
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export PULSE_SERVER=unix:$work/no-sound-server
    return 0
  fi
  start_sound_server "$work"
  if [ -n "$SOUND_PID" ]; then pids+=("$SOUND_PID"); fi
}

close_workspace() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# launch_sim DIR NAME [switch-sim options...]: starts the simulator reading commands from a fifo. Sets SIM_PID,
# SIM_DEVICE (the console side of its line) and SIM_FD (write stdin commands there).
launch_sim() {
  local dir=$1 name=$2
  shift 2
  mkfifo "$dir/$name.in"
  "$BIN/switch-sim" "$@" <"$dir/$name.in" >"$dir/$name.out" 2>"$dir/$name.err" &
  SIM_PID=$!
  exec {SIM_FD}>"$dir/$name.in"
  SIM_DEVICE=""
  for _ in $(seq 1 100); do
    SIM_DEVICE=$(sed -n '1s/^console-side: //p' "$dir/$name.out" 2>/dev/null || true)
    [ -n "$SIM_DEVICE" ] && return 0
    sleep 0.05
  done
  echo "switch-sim did not start: $(cat "$dir/$name.err")" >&2
  return 1
}

# start_console DATA_DIR DEVICE: console.ini port1 = DEVICE, starts the console reporting when it is ready.
# Sets CONSOLE_PID, READY_MS and READY_CPU_MS (its own figures: wall and processor time from its
# main to the keyboard shown) and WALL_MS (from launch, measured here).
start_console() {
  local data=$1 device=$2 more_ini=${3:-}
  mkdir -p "$data"
  printf '[serial]\nport1=%s\n%s' "$device" "$more_ini" >"$data/console.ini"
  local t0
  t0=$(date +%s%N)
  (cd "$BIN" && CONSOLE_READY_REPORT=1 exec ./dispatch-console --data-dir "$data" 2>"$data/console.err") &
  CONSOLE_PID=$!
  READY_MS=""
  for _ in $(seq 1 3000); do
    READY_MS=$(sed -n 's/^ready \([0-9]*\).*/\1/p' "$data/console.err" 2>/dev/null || true)
    [ -n "$READY_MS" ] && break
    sleep 0.01
  done
  WALL_MS=$(( ($(date +%s%N) - t0) / 1000000 ))
  READY_CPU_MS=$(sed -n 's/^ready .* cpu \([0-9]*\).*/\1/p' "$data/console.err" 2>/dev/null || true)
  [ -n "$READY_MS" ] || { echo "the console did not get ready: $(cat "$data/console.err")" >&2; return 1; }
}

# The switch's answer to a read: 64 slot frames (40 extension boards, 4 loop trunk boards) and the system frame.
read_answer_commands() {
  local slot type
  for slot in $(seq 8 71); do
    type=00
    [ "$slot" -lt 48 ] && type=11
    [ "$slot" -ge 48 ] && [ "$slot" -lt 52 ] && type=13
    printf 'send F8 %02X %s 00 00 00 00 00 00 00 00 FF\n' "$slot" "$type"
  done
  printf 'send F7 00 08 0A %s12 34 56 FF\n' "$(printf '00 %.0s' $(seq 4 24))"
}

# CPU time of a process in clock ticks (user + system).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# Wake-ups of a process so far: the times its threads were put on a processor, summed over the threads alive now
# (voluntary and involuntary context switches).
wakeups() {
  local total=0 status
  for status in /proc/"$1"/task/*/status; do
    total=$((total + $(awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n + 0 }' "$status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# per-second rate of a delta over seconds
per_second() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
anon_kb() { awk '/^RssAnon:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# percent CPU from a tick delta over seconds
cpu_percent() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz / s * 100 }'; }

# start_sound_server DIR: a private sound server with a null output, as a PC with a sound card has, so that the
# console's status bar is quiet (without one it keeps a running "声音无法播放" warning, which costs a redraw at
# every step). Sets SOUND_PID; does nothing but say so when pulseaudio is not installed.
start_sound_server() {
  SOUND_PID=""
  if ! command -v pulseaudio >/dev/null; then
    echo "note: pulseaudio is not installed (./scripts/setup installs it); the console runs a sound warning" >&2
    return 0
  fi
  export XDG_RUNTIME_DIR=$1/runtime
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit -L "module-null-sink sink_name=bench" \
    -L module-native-protocol-unix --log-target=file:"$1/pulse.log" &
  SOUND_PID=$!
  for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && return 0; sleep 0.05; done
  echo "note: the sound server did not start: $(tail -3 "$1/pulse.log")" >&2
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
