#!/usr/bin/env bash
# Makes the two Debian packages from the build tree, checks what they hold (desktop entries that validate, the
# run-time Qt plugins among the Depends, the system-wide console.ini as a conffile), unpacks them into a temporary
# root (dpkg -x) and runs the unpacked console from another working directory against the unpacked switch-sim, as
# an unprivileged user in dialout: the sounds come from the share directory, the data files go to the per-user
# location, --version prints the version, an unknown option exits non-zero and names it. As root the data still
# go to the per-user location, never beside the program. SIGTERM (a logout) writes a queued call record and the
# journal and removes the serial lock file; a console killed with SIGKILL reconnects at once to the same
# simulator; another user's stale lock file is named on the console's status (those run checks are in
# package_common.sh, shared with package_install.sh, which installs the packages with apt into a clean root).
# Exits 77 (skipped) when a tool is missing.
#   package_check.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")
source "$(dirname "$(realpath "$0")")/package_common.sh"

for tool in cpack dpkg-deb dpkg-shlibdeps setpriv desktop-file-validate python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./scripts/setup installs it)"
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

make_packages "$build_dir" "$work/packages"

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
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for module in sound stats backup; do
  path=./usr/lib/$multiarch/dispatch-console/dispatch-console-$module.so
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
for dep in libqt6core6 libqt6widgets6 libqt6serialport6 fonts-noto-cjk qt6-qpa-plugins libqt6sql6-sqlite \
           qt6-translations-l10n libsystemd0; do
  grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
[ "$(dpkg-deb -f "$console_deb" Version)" = "$version" ] || fail "package version is not $version"
grep -qxF ./etc/dispatch-console/console.ini <<<"$contents" || fail "dispatch-console lacks /etc/dispatch-console/console.ini"
conffiles=$(dpkg-deb --ctrl-tarfile "$console_deb" | tar -xOf - ./conffiles 2>/dev/null || true)
grep -qxF /etc/dispatch-console/console.ini <<<"$conffiles" || fail "console.ini is no conffile: '$conffiles'"
ok "package contents and dependencies"

root=$work/root
dpkg -x "$console_deb" "$root"
dpkg -x "$sim_deb" "$root"
chmod -R a+rX "$work"

# One version everywhere: the packages' (checked above against the console's --version), the simulator's
# --version, the top entry of the changelogs, the manual pages' headers and the operator manual.
sim_version=$(env -i PATH=/usr/bin:/bin "$root/usr/bin/switch-sim" --version)
expect "switch-sim --version prints '$sim_version'" test "${sim_version%% (*}" = "switch-sim $version"
for doc in dispatch-console dispatch-console-sim; do
  top=$(gzip -dc "$root/usr/share/doc/$doc/changelog.gz" | head -n1)
  expect "the changelog of $doc starts with $version: $top" test "$top" = "dispatch-console ($version) unstable; urgency=medium"
done
for page in dispatch-console switch-sim; do
  header=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | head -n1)
  expect "$page(1) carries $version: $header" grep -qF " $version\"" <<<"$header"
done
expect "the operator manual names $version" grep -qF "版本 $version" "$root/usr/share/doc/dispatch-console/manual/index.html"
if command -v lintian >/dev/null; then
  # The README promises neither errors nor warnings.
  expect "lintian finds no errors or warnings" lintian --fail-on error,warning "$console_deb" "$sim_deb"
else
  echo "lintian is not installed (./scripts/setup installs it): packages not linted"
fi

for entry in "$root/usr/share/applications/dispatch-console.desktop" \
             "$root/usr/share/dispatch-console/autostart/dispatch-console.desktop"; do
  expect "desktop-file-validate ${entry#"$root"}" desktop-file-validate "$entry"
done
expect "the autostart entry starts nothing once the program is gone (TryExec)" \
  grep -qx "TryExec=dispatch-console" "$root/usr/share/dispatch-console/autostart/dispatch-console.desktop"
expect "the shipped system-wide console.ini names no data directory" \
  bash -c "! grep -q '^dataDir' '$root/etc/dispatch-console/console.ini'"
mark_file=$console_deb
sysroot=""
usr_dir=$root/usr
user_home=$work/home
admin_home=$work/root-home
console_env=(QT_QPA_PLATFORM=offscreen)
if [ "$(id -u)" -eq 0 ]; then
  dialout=$(getent group dialout | cut -d: -f3)
  as_user=(setpriv --reuid=65534 --regid=65534 --groups="${dialout:-20}")
  user_owner=65534:65534
else
  as_user=()
  user_owner=$(id -u):$(id -g)
fi
as_admin=()
mkdir -p "$work/elsewhere" "$user_home"
chown -R "$user_owner" "$work/elsewhere" "$user_home"
cd "$work/elsewhere"
check_installed_console
finish
