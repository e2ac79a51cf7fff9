#!/usr/bin/env bash
# Makes the two Debian packages from the build tree, checks what they hold, unpacks them into a temporary root
# (dpkg -x) and runs the unpacked console from another working directory against the unpacked switch-sim, as an
# unprivileged user: the sounds come from the share directory, the data files go to the per-user location because
# the program's directory cannot be written, --version prints the version, an unknown option exits non-zero and
# names it. Exits 77 (skipped) when a tool is missing.
#   package_check.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")

for tool in cpack dpkg-deb dpkg-shlibdeps setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (./scripts/setup installs it)"; exit 77; }
done
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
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
for dep in libqt6core6 libqt6widgets6 libqt6serialport6 fonts-noto-cjk qt6-qpa-plugins qt6-translations-l10n; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$console_deb" Version)" = "$version" ] || fail "package version is not $version"
ok "package contents and dependencies"

root=$work/root
dpkg -x "$console_deb" "$root"
dpkg -x "$sim_deb" "$root"
chmod -R a+rX "$work"
console=$root/usr/bin/dispatch-console
elsewhere=$work/elsewhere
home=$work/home
mkdir -p "$elsewhere" "$home"
chown -R 65534:65534 "$elsewhere" "$home" 2>/dev/null || true
cd "$elsewhere"
run() { env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$@"; }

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

run env CONSOLE_READY_REPORT=1 QT_QPA_PLATFORM=offscreen "$console" >"$work/console.out" 2>"$work/console.err" &
pids+=($!)
for _ in $(seq 1 300); do grep -q '^ready ' "$work/console.err" && break; sleep 0.1; done
report=$(grep '^dispatch-console ' "$work/console.err" || true)
expect "the console started ($(head -c 300 "$work/console.err" | tr '\n' ' '))" grep -q '^ready ' "$work/console.err"
expect "data files in the per-user location: $report" grep -qF "data directory $per_user;" <<<"$report"
expect "sounds from the share directory" grep -qF "sounds from $root/usr/share/dispatch-console;" <<<"$report"
expect "the simulator's line opened" grep -qF "使用串口1" <<<"$report"
expect "tamsor.dat written in the per-user location" test -s "$per_user/tamsor.dat"
expect "nothing written beside the program" test ! -e "$root/usr/bin/tamsor.dat"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
