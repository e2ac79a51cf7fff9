#!/usr/bin/env bash
# Latency from a state frame's last byte on the line to the key's pixel drawn on the X server, for the real console
# under a 1024x768 virtual display: once on a quiet line, once while other frames fill the line at 2400 baud.
#   bench/line_to_pixel.sh     BUILD_DIR (default build), FRAMES (500), FLOOD_SECONDS (600)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath -m "${BUILD_DIR:-build}")
BIN=$BUILD_DIR/bin
for p in dispatch-console line-to-pixel; do
  [ -x "$BIN/$p" ] || { echo "build first: $BIN/$p is missing" >&2; exit 1; }
done
if [ "${1:-}" != "--inside-virtual-display" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside-virtual-display
fi
export QT_QPA_PLATFORM=xcb
cd "$BIN"
./line-to-pixel ./dispatch-console "${FRAMES:-500}"
./line-to-pixel ./dispatch-console "${FRAMES:-500}" "${FLOOD_SECONDS:-600}"
