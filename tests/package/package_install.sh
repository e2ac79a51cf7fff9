#!/usr/bin/env bash
# Installs the two packages as an administrator would, into a clean Debian 12 root (debootstrap minbase), with
# `apt-get install --no-install-recommends`, so that everything the console loads at run time has to come in
# through the hard Depends. Then, in that root, the steps of the manual's installer section: an operator account
# in dialout, the console on an X display (Xvfb) against the installed switch-sim, the run checks of
# package_common.sh as that operator and as root, the first read of the switch and a restart that calls no file
# damaged (installed_first_read.py), a data directory shared by two operators, the start-at-login entry turned
# on, and a purge that leaves nothing that starts at login.
#
# Making the root and installing Qt into it takes minutes: the root with the packages' Depends installed is kept
# under BUILD_DIR/clean-root/<key of the Depends>/ and each run works on a copy (an overlay, or cp -a where
# overlays cannot be mounted), so every run starts clean. A changed Depends list makes a new root. Needs root
# (chroot, mount); exits 77 (skipped) without root, without debootstrap or when the Debian mirror cannot be
# reached and no root is kept.
#   package_install.sh BUILD_DIR
set -euo pipefail
build_dir=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
source "$here/package_common.sh"
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

[ "$(id -u)" -eq 0 ] || skip "installing into a clean root needs root (chroot, mount)"
for tool in cpack dpkg-deb debootstrap chroot mount Xvfb python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (./scripts/setup installs it)"
done

pids=()
mounts=()
umount_all() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" 2>/dev/null || true
  done
  mounts=()
}
# Removes a directory that may hold a root made or copied here, unmounting first whatever a run that was killed
# (a test timeout) left mounted in it: never remove through a mount (/dev bound into the root).
remove_tree() {  # dir
  local target
  [ -e "$1" ] || return 0
  awk -v dir="$1/" 'index($2 "/", dir) == 1 {print $2}' /proc/mounts | sort -r | while read -r target; do
    umount -R -l "$target" 2>/dev/null || true
  done
  if awk -v dir="$1/" 'index($2 "/", dir) == 1' /proc/mounts | grep -q .; then
    echo "left $1 in place: still mounted"
    return 1
  fi
  rm -rf --one-file-system "$1"
}
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  umount_all
  remove_tree "$work" || true
}
runs=$build_dir/package-install-runs
remove_tree "$runs" || skip "a mount of an earlier run is still in $runs"
mkdir -p "$runs"
work=$(mktemp -d "$runs/run.XXXXXX")
chmod 755 "$work"
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# What a program in the root needs of the running system: processes, devices (the simulator's pseudo-terminal
# among them) and sysfs.
mount_system() {  # root
  mount -t proc proc "$1/proc" && mounts+=("$1/proc")
  mount --rbind /dev "$1/dev" && mounts+=("$1/dev")
  mount --make-rslave "$1/dev"
  mount -t sysfs sysfs "$1/sys" && mounts+=("$1/sys")
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

make_packages "$build_dir" "$work/packages"

# The kept root: minbase plus what both packages depend on, installed without recommends.
depends="$(dpkg-deb -f "$console_deb" Depends)|$(dpkg-deb -f "$sim_deb" Depends)"
key=$(printf 'bookworm minbase\n%s\n' "$depends" | sha256sum | cut -c1-16)
kept=$build_dir/clean-root/$key
if [ ! -e "$kept/ready" ]; then
  remove_tree "$build_dir/clean-root"
  mkdir -p "$kept"
  started=$SECONDS
  if ! debootstrap --variant=minbase bookworm "$kept/root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 5 "$work/debootstrap.log"
    remove_tree "$build_dir/clean-root" || true
    skip "no clean Debian 12 root: debootstrap could not fetch bookworm from $mirror"
  fi
  root=$kept/root
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mount_system "$root"
  if ! in_root apt-get update -qq >"$work/prepare.log" 2>&1; then
    tail -n 5 "$work/prepare.log"
    umount_all
    remove_tree "$build_dir/clean-root" || true
    skip "the Debian mirror $mirror cannot be reached from the root"
  fi
  # The Depends fields as they stand, so that a name that Debian 12 lacks fails here.
  if ! in_root apt-get satisfy -y -qq --no-install-recommends "$(dpkg-deb -f "$console_deb" Depends)" \
      "$(dpkg-deb -f "$sim_deb" Depends)" >>"$work/prepare.log" 2>&1; then
    tail -n 20 "$work/prepare.log"
    umount_all
    remove_tree "$build_dir/clean-root" || true
    # A download cut off is the mirror's fault; anything else is the Depends'.
    if grep -q "Failed to fetch" "$work/prepare.log"; then
      skip "the Debian mirror $mirror stopped answering while the root was made"
    fi
    echo "FAIL the packages' Depends cannot be installed from Debian 12"
    exit 1
  fi
  in_root apt-get clean
  umount_all
  touch "$kept/ready"
  echo "made the clean root in $((SECONDS - started)) s ($kept)"
fi

# This run's copy of the kept root.
root=$work/root
mkdir -p "$root" "$work/upper" "$work/overlay-work"
if mount -t overlay overlay -o "lowerdir=$kept/root,upperdir=$work/upper,workdir=$work/overlay-work" "$root" \
    2>/dev/null; then
  mounts+=("$root")
else
  cp -a "$kept/root/." "$root/"
fi
mount_system "$root"

# The manual's steps, as root in the root: install both packages, make an operator account in dialout.
cp "$console_deb" "$sim_deb" "$root/tmp/"
started=$SECONDS
if in_root sh -c 'cd /tmp && apt-get install -y --no-install-recommends ./dispatch-console_*.deb \
      ./dispatch-console-sim_*.deb' >"$work/install.log" 2>&1; then
  ok "apt-get install --no-install-recommends of both packages ($((SECONDS - started)) s)"
else
  tail -n 20 "$work/install.log"
  echo "FAIL apt-get install of the packages"
  exit 1
fi
expect "the installation downloaded nothing (the Depends were all in the kept root)" \
  bash -c "! grep -q '^Get:[0-9]* http' '$work/install.log'"
in_root adduser --disabled-password --gecos 调度台 diaodu >"$work/adduser.log" 2>&1
in_root adduser diaodu dialout >>"$work/adduser.log" 2>&1
expect "the operator account is in dialout" grep -qw dialout <<<"$(in_root id -nG diaodu)"
mark_file=$work/mark
touch "$mark_file"

# Xvfb outside the root. Its socket and those of the session and accessibility buses are under /tmp, which the
# root shares.
mount --bind /tmp "$root/tmp" && mounts+=("$root/tmp")
read_display() {
  local fifo=$work/display
  mkfifo "$fifo"
  display_number=""
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$fifo" 2>"$work/xvfb.log" &
  pids+=($!)
  read -r display_number <"$fifo"
}
read_display
[ -n "$display_number" ] || { cat "$work/xvfb.log"; echo "FAIL Xvfb reported no display"; exit 1; }

sysroot=$root
usr_dir=/usr
user_home=/home/diaodu
admin_home=/root
user_owner=$(in_root id -u diaodu):$(in_root id -g diaodu)
as_user=(chroot "$root" setpriv --reuid=diaodu --regid=diaodu --init-groups)
as_admin=(chroot "$root")
console_env=(DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb LANG=C.UTF-8)
cd "$work"
check_installed_console

# The first read of the switch and a restart, seen on the screen's accessibility tree.
if /usr/bin/python3 "$here/installed_first_read.py" "$root" "$here/../e2e" "$build_dir"; then
  ok "first read and restart"
else
  status=$?
  [ "$status" -eq 77 ] && echo "(first read and restart skipped)" || fail "first read and restart"
fi

# Two operators sharing one data directory, set up as the manual says: the second one's console writes the
# journal and its records into the files the first one's console made.
in_root sh -c 'addgroup diaodu-data && adduser diaodu diaodu-data &&
  adduser --disabled-password --gecos 调度台 diaodu2 && adduser diaodu2 dialout && adduser diaodu2 diaodu-data &&
  install -d -o root -g diaodu-data -m 2775 /srv/dispatch-console &&
  sed -i "s|^;\? *dataDir *=.*|dataDir=/srv/dispatch-console|" /etc/dispatch-console/console.ini'   >"$work/shared.log" 2>&1 || { cat "$work/shared.log"; fail "the manual's shared directory recipe"; }
shared=$root/srv/dispatch-console
expect "the system-wide console.ini names the shared directory" \
  grep -qx "dataDir=/srv/dispatch-console" "$root/etc/dispatch-console/console.ini"
printf '[serial]\nport1=%s\n' "$user_home/line" >"$shared/console.ini"
chgrp "$(in_root getent group diaodu-data | cut -d: -f3)" "$shared/console.ini"
chmod 664 "$shared/console.ini"
# The simulator's terminal stands for a serial device: root's, open to dialout.
chmod 755 "$root$user_home"
pts=$(readlink "$root$user_home/line")
chown root:"$(in_root getent group dialout | cut -d: -f3)" "$pts"
chmod 660 "$pts"
for operator in diaodu diaodu2; do
  as_user=(chroot "$root" setpriv --reuid=$operator --regid=$operator --init-groups)
  user_home=/home/$operator
  written=$(journal_count "$shared" "$kind_record_written")
  spawn_console "$work/shared-$operator.err" "$work/shared-$operator.out"
  console_pid=$!
  pids+=("$console_pid")
  wait_ready "$work/shared-$operator.err" || true
  report=$(grep '^dispatch-console ' "$work/shared-$operator.err" || true)
  expect "$operator's console uses the shared directory: $report" grep -qF "data directory /srv/dispatch-console;" <<<"$report"
  expect "... and has the line the console before it let go" grep -qF "使用串口1" <<<"$report"
  printf 'call-start 3 12\nsleep 300\nstate 3 0\n' >&3
  for _ in $(seq 1 100); do
    [ "$(journal_count "$shared" "$kind_record_written")" -gt "$written" ] && break
    sleep 0.1
  done
  expect "$operator's call record is written into the shared huadan.dat" \
    test "$(journal_count "$shared" "$kind_record_written")" -gt "$written"
  kill -TERM "$console_pid"
  wait "$console_pid" 2>/dev/null || true
done
exec 3>&-
user_home=/home/diaodu
exits=$(journal_rows "$shared" "$kind_exit" | grep -c "会话结束" || true)
expect "both operators' exits are in the shared journal ($exits)" test "$exits" -eq 2
expect "no record failed to reach the shared huadan.dat: $(journal_rows "$shared" "$kind_record_failed" | tr '\n' ' ')" \
  test -z "$(journal_rows "$shared" "$kind_record_failed")"
expect "every file in the shared directory is group-writable: $(find "$shared" -type f ! -perm -g+w -printf '%f ')" \
  test -z "$(find "$shared" -type f ! -perm -g+w)"

# Start at login turned on as the manual says, then a purge: nothing of the package is left, and no entry that
# starts something at login finds a program to start.
in_root install -D -m 644 /usr/share/dispatch-console/autostart/dispatch-console.desktop \
  /etc/xdg/autostart/dispatch-console.desktop
in_root dpkg --purge dispatch-console dispatch-console-sim >"$work/purge.log" 2>&1 || {
  cat "$work/purge.log"; fail "dpkg --purge"; }
left=$(in_root sh -c 'dpkg -l "dispatch-console*" 2>/dev/null | grep "^[a-z][a-z] " || true; ls -d /usr/bin/dispatch-console \
  /usr/bin/switch-sim /usr/share/dispatch-console /etc/dispatch-console /usr/share/doc/dispatch-console 2>/dev/null' || true)
expect "the purge leaves nothing of the package: ${left:-nothing}" test -z "$left"
starts=""
for entry in "$root"/etc/xdg/autostart/*.desktop "$root"/home/*/.config/autostart/*.desktop; do
  [ -f "$entry" ] || continue
  grep -q dispatch-console "$entry" || continue
  # Without TryExec the session tries to start the missing program at every login.
  try=$(sed -n 's/^TryExec=//p' "$entry")
  if [ -z "$try" ] || in_root sh -c "command -v '$try'" >/dev/null; then starts+="${entry#"$root"} "; fi
done
expect "after the purge no entry starts anything at login: ${starts:-none}" test -z "$starts"

finish
