#!/usr/bin/env bash
# Starts the real console against the switch simulator under a 1024x768 virtual display, grabs the screen and checks
# table colours and that Chinese text is drawn with real glyphs. Exits 77 (skipped) when the display tools are missing.
#   screenshot_check.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")
repo=$(cd "$(dirname "$0")/../.." && pwd)

for tool in xvfb-run convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (./scripts/setup installs it)"; exit 77; }
done
command -v import >/dev/null || command -v xwd >/dev/null || { echo "SKIP: neither import nor xwd is installed"; exit 77; }
for program in dispatch-console switch-sim; do
  [ -x "$build_dir/bin/$program" ] || { echo "SKIP: $build_dir/bin/$program is not built"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data"
printf '[install]\nbanner=演示调度台\n' >"$work/data/console.ini"
shot=$work/screen.png
BUILD_DIR=$build_dir DEMO_DATA=$work/data DEMO_SETTLE_SECONDS=9 "$repo/scripts/demo" --screenshot "$shot" >/dev/null

failures=0
check() {  # name, x, y, expected hex
  local got
  got=$(convert "$shot" -format "%[hex:p{$2,$3}]" info:)
  got=${got:0:6}
  if [ "${got^^}" = "$4" ]; then
    echo "ok   $1 at $2,$3 is #$4"
  else
    echo "FAIL $1 at $2,$3 is #$got, expected #$4"
    failures=$((failures + 1))
  fi
}

# Pixels of the area w x h + x + y as "x y gray" lines, gray 0 (black) to 255.
gray_pixels() {
  convert "$shot" -crop "$1" +repage -colorspace gray -depth 8 txt:- |
    awk -F'[,: ()]+' 'NR > 1 { print $1, $2, $4 }'
}

check "status bar (picname) white" 1010 757 FFFFFF
check "client area blue" 512 720 0000FF
check "keyboard kb1 back colour" 5 690 0F5A9F

# The banner "演示调度台" in labtamsor (160,747 248x21 at 1024x768): split the inked width into its five
# characters; a real glyph has ink in the middle of its cell, a missing-glyph box only along its edges.
glyphs=$(gray_pixels 248x21+160+747 | awk '
  $3 < 128 { ink[$1 "," $2] = 1; if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1
             if (top == "" || $2 < top) top = $2; if ($2 > bottom) bottom = $2; n++ }
  END {
    if (n == 0) { print "0 0"; exit }
    cell = (max - min + 1) / 5; h = bottom - top + 1; good = 0
    for (g = 0; g < 5; g++) {
      x0 = int(min + g * cell + cell * 0.3); x1 = int(min + g * cell + cell * 0.7)
      y0 = int(top + h * 0.3); y1 = int(top + h * 0.7); c = 0
      for (x = x0; x <= x1; x++) for (y = y0; y <= y1; y++) if ((x "," y) in ink) c++
      if (c >= 2) good++
    }
    print n, good
  }')
read -r ink good <<<"$glyphs"
if [ "$ink" -ge 150 ] && [ "$good" -eq 5 ]; then
  echo "ok   banner drawn with real glyphs ($ink inked pixels, 5 of 5 characters inked in the middle)"
else
  echo "FAIL banner glyphs: $ink inked pixels, $good of 5 characters inked in the middle"
  failures=$((failures + 1))
fi

# Label4 shows "通信正常" in #00C000 once the simulator's heartbeats arrive.
green=$(convert "$shot" -crop 80x21+900+747 +repage txt:- | grep -ci '#00C000' || true)
if [ "$green" -ge 40 ]; then
  echo "ok   link text drawn in green ($green pixels)"
else
  echo "FAIL link text: $green green pixels in Label4"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  cp "$shot" "$build_dir/screenshot_check_failed.png" 2>/dev/null && echo "screen kept in $build_dir/screenshot_check_failed.png"
  exit 1
fi
