#!/usr/bin/env bash
# Installs the two packages into a clean Debian 12 root (debootstrap minbase), twice:
#
# 1. As the hard Depends demand: `apt-get install --no-install-recommends`, so that everything the console loads
#    at run time has to come in through them. An operator account in dialout, the console on an X display (Xvfb)
#    against the installed switch-sim, the run checks of package_common.sh as that operator and as root, and the
#    first read of the switch and a restart that calls no file damaged (installed_first_read.py).
# 2. As an administrator who follows the manual: in a fresh copy of the root, every command block of the manual
#    that is marked to run (manual_commands.py), in the manual's order, as it stands. Then the consoles of the
#    accounts it made (two operators and the kiosk account) on the shared data directory, each writing the journal
#    and a call record into the files the one before made, and the manual's removal and purge, checked against
#    what the manual says stays behind.
#
# The blocks run as root (with the sudo the manual has installed by then) in /root, where the package files lie,
# and as a person would type them: apt's questions answered yes (APT::Get::Assume-Yes in the copy), debconf
# asking nothing (its frontend set to Noninteractive in the copy: an installed Debian has answered the keyboard's
# questions that a minbase root has not), and every password prompt given the same password. No word of a block
# is replaced.
#
# Making the root and installing Qt into it takes minutes: the root with the packages' Depends installed, and the
# packages the manual installs (the console's Recommends, and what its commands name) fetched into its package
# cache, is kept under BUILD_DIR/clean-root/<key of those lists>/; each part of a run works on a copy of it (an
# overlay, or cp -a where overlays cannot be mounted), so every run starts clean and downloads nothing. A changed
# list makes a new root, from the bare minbase kept beside it (clean-root/minbase/). Needs root (chroot, mount); exits 77 (skipped) without root, without debootstrap or when
# the Debian mirror cannot be reached and no root is kept.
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
manual_html=$build_dir/docs/manual/index.html
[ -f "$manual_html" ] || { echo "FAIL no rendered manual at $manual_html"; exit 1; }
manual_apt=$(python3 "$here/manual_commands.py" --apt "$manual_html") || { echo "FAIL the manual's commands"; exit 1; }

# The kept root: minbase plus what both packages depend on, installed without recommends, and in its package
# cache what the manual's commands install besides.
depends="$(dpkg-deb -f "$console_deb" Depends)|$(dpkg-deb -f "$sim_deb" Depends)"
recommends="$(dpkg-deb -f "$console_deb" Recommends)|$(dpkg-deb -f "$sim_deb" Recommends)"
key=$(printf 'bookworm minbase, Depends installed as dependencies\n%s\n%s\n%s\n' "$depends" "$recommends" "$manual_apt" | sha256sum | cut -c1-16)
kept=$build_dir/clean-root/$key
# The bare minbase is kept apart, so that a changed list does not fetch and unpack Debian's base again.
base=$build_dir/clean-root/minbase
if [ ! -e "$kept/ready" ]; then
  started=$SECONDS
  for old in "$build_dir"/clean-root/*; do
    [ "$old" = "$base" ] || remove_tree "$old"
  done
  if [ ! -e "$base/ready" ]; then
    remove_tree "$base"
    mkdir -p "$base"
    if ! debootstrap --variant=minbase bookworm "$base/root" "$mirror" >"$work/debootstrap.log" 2>&1; then
      tail -n 5 "$work/debootstrap.log"
      remove_tree "$base" || true
      skip "no clean Debian 12 root: debootstrap could not fetch bookworm from $mirror"
    fi
    touch "$base/ready"
  fi
  mkdir -p "$kept"
  cp -a "$base/root" "$kept/root"
  root=$kept/root
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mount_system "$root"
  if ! in_root apt-get update -qq >"$work/prepare.log" 2>&1; then
    tail -n 5 "$work/prepare.log"
    umount_all
    remove_tree "$kept" || true
    skip "the Debian mirror $mirror cannot be reached from the root"
  fi
  # The Depends fields as they stand, so that a name that Debian 12 lacks fails here.
  in_root apt-mark showmanual | LC_ALL=C sort >"$work/manual-before"
  if ! in_root apt-get satisfy -y -qq --no-install-recommends "$(dpkg-deb -f "$console_deb" Depends)" \
      "$(dpkg-deb -f "$sim_deb" Depends)" >>"$work/prepare.log" 2>&1; then
    tail -n 20 "$work/prepare.log"
    umount_all
    remove_tree "$kept" || true
    # A download cut off is the mirror's fault; anything else is the Depends'.
    if grep -q "Failed to fetch" "$work/prepare.log"; then
      skip "the Debian mirror $mirror stopped answering while the root was made"
    fi
    echo "FAIL the packages' Depends cannot be installed from Debian 12"
    exit 1
  fi
  # satisfy marks what it installs as asked for by name; apt marks a package's dependencies as installed for it,
  # and the manual's autoremove counts on that.
  in_root apt-mark showmanual | LC_ALL=C sort | LC_ALL=C comm -13 "$work/manual-before" - |
    xargs -r chroot "$root" apt-mark auto >/dev/null
  in_root apt-get clean
  # Fetched as the manual's `apt install` fetches (with Recommends), into the cache that each copy inherits.
  cp "$console_deb" "$sim_deb" "$root/tmp/"
  # shellcheck disable=SC2086  # one package name a word
  if ! in_root apt-get install -y -qq --download-only "/tmp/$(basename "$console_deb")" \
      "/tmp/$(basename "$sim_deb")" $manual_apt >>"$work/prepare.log" 2>&1; then
    tail -n 20 "$work/prepare.log"
    umount_all
    remove_tree "$kept" || true
    if grep -q "Failed to fetch" "$work/prepare.log"; then
      skip "the Debian mirror $mirror stopped answering while the root was made"
    fi
    echo "FAIL what the manual installs ($manual_apt and the Recommends) cannot be had from Debian 12"
    exit 1
  fi
  rm -f "$root/tmp/"*.deb
  umount_all
  touch "$kept/ready"
  echo "made the clean root in $((SECONDS - started)) s ($kept)"
fi

# A copy of the kept root for one part of this run, with the running system's /proc, /dev and /sys.
copy_root() {  # dir: the copy is dir/root
  mkdir -p "$1/root" "$1/upper" "$1/overlay-work"
  if mount -t overlay overlay -o "lowerdir=$kept/root,upperdir=$1/upper,workdir=$1/overlay-work" "$1/root" \
      2>/dev/null; then
    mounts+=("$1/root")
  else
    cp -a "$kept/root/." "$1/root/"
  fi
  mount_system "$1/root"
}
root=$work/depends/root
copy_root "$work/depends"

# Stage 1: both packages as their Depends alone bring them in, and an operator account in dialout.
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

exec 3>&-

# Stage 2: the manual, block by block, in a fresh copy of the root.
walk=$work/walk/root
copy_root "$work/walk"
mount --bind /tmp "$walk/tmp" && mounts+=("$walk/tmp")
cp "$console_deb" "$sim_deb" "$walk/root/"
in_walk() { chroot "$walk" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# The person at the keyboard: yes to apt, no questions from debconf (set for the system, as sudo passes no
# environment on), and the host name in /etc/hosts as Debian's installer writes it (sudo looks it up).
printf 'APT::Get::Assume-Yes "true";\n' >"$walk/etc/apt/apt.conf.d/90answer-yes"
echo "debconf debconf/frontend select Noninteractive" | in_walk debconf-set-selections
printf '127.0.1.1\t%s\n' "$(uname -n)" >>"$walk/etc/hosts"
python3 "$here/manual_commands.py" "$manual_html" "$work/blocks" >"$work/blocks.list" || {
  cat "$work/blocks.list"; echo "FAIL the manual's command blocks"; exit 1; }
password=Diaodu-2024-walk
# What the commands printed is kept beside the runs, for a look at what the administrator would see.
walk_log=$build_dir/package-install-walk.log
: >"$walk_log"
# Runs one block as root in /root; the walk ends at the first block that fails, since the next ones build on it.
run_block() {  # file section
  local name status=0
  name=manual-$(basename "$1")
  cp "$1" "$walk/var/tmp/$name"
  echo "=== $2: $(head -n1 "$1")" >>"$walk_log"
  # The password for every prompt that asks, from a stream that never runs dry (a prompt reads what it can get);
  # a prompt that asks again and again runs into the time limit.
  timeout --kill-after=10 900 chroot "$walk" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 HOME=/root \
    sh -c 'cd /root && exec bash -e -x "$0"' "/var/tmp/$name" < <(yes "$password") >>"$walk_log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 25 "$walk_log"
    fail "$2: the block '$(head -n1 "$1")...' ran as written (status $status)"
    finish
  fi
  ok "$2: the block '$(head -n1 "$1")...' ran as written"
}
in_groups() {  # account group...
  local have group
  have=" $(in_walk id -nG "$1") "
  for group in "${@:2}"; do [[ $have == *" $group "* ]] || return 1; done
}

# Every block up to the removal, then the set-up PC as the accounts see it.
blocks=()
sections=()
while IFS=$'\t' read -r file section; do blocks+=("$file"); sections+=("$section"); done <"$work/blocks.list"
started=$SECONDS
next=0
while [ "$next" -lt "${#blocks[@]}" ] && ! grep -q 'dpkg --remove\|dpkg --purge' "${blocks[next]}"; do
  run_block "${blocks[next]}" "${sections[next]}"
  next=$((next + 1))
done
ok "the manual's set-up took $((SECONDS - started)) s"
expect "following the manual downloaded nothing (all of it was in the kept root's cache)" \
  bash -c "! grep -q '^Get:[0-9]* http' '$walk_log'"
expect "the installed manual is the one the commands were read from" \
  cmp -s "$manual_html" "$walk/usr/share/doc/dispatch-console/manual/index.html"
for account in zhang li diaodu; do
  expect "$account is in dialout and diaodu-data: $(in_walk id -nG "$account" 2>&1)" \
    in_groups "$account" dialout diaodu-data
done
expect "the operators can log in with a password" \
  test -z "$(in_walk passwd -S zhang | awk '$2 != "P"')$(in_walk passwd -S li | awk '$2 != "P"')"
expect "the system-wide console.ini names the shared directory" \
  grep -qx "dataDir=/srv/dispatch-console" "$walk/etc/dispatch-console/console.ini"
expect "start at login is on for every user" test -s "$walk/etc/xdg/autostart/dispatch-console.desktop"
lightdm_config=$(in_walk lightdm --show-config 2>&1 || true)
expect "LightDM logs diaodu in automatically" grep -q "autologin-user=diaodu" <<<"$lightdm_config"
expect "... into the console's session" grep -q "autologin-session=dispatch-console" <<<"$lightdm_config"
session=$walk/usr/share/xsessions/dispatch-console.desktop
session_exec=$(sed -n 's/^Exec=//p' "$session" 2>/dev/null | head -n1 || true)
expect "the session starts the installed console ($session_exec)" \
  test "$(in_walk sh -c "command -v '${session_exec:-missing}'" || true)" = /usr/bin/dispatch-console

# The switch on a line that stands for a serial device (root's, open to dialout), named in the shared console.ini
# as an operator's choice on the overview screen would name it.
shared=$walk/srv/dispatch-console
mkfifo "$work/walk-sim-in"
chroot "$walk" /usr/bin/switch-sim --link /run/switch-line --heartbeat-ms 200 <"$work/walk-sim-in" \
  >"$work/walk-sim.log" 2>&1 &
pids+=($!)
exec 3>"$work/walk-sim-in"
for _ in $(seq 1 100); do [ -e "$walk/run/switch-line" ] && break; sleep 0.1; done
[ -e "$walk/run/switch-line" ] || { cat "$work/walk-sim.log"; echo "FAIL simulator made no line"; exit 1; }
pts=$(readlink "$walk/run/switch-line")
chown root:"$(in_walk getent group dialout | cut -d: -f3)" "$pts"
chmod 660 "$pts"
printf '[serial]\nport1=/run/switch-line\n' >"$shared/console.ini"
chown "$(in_walk id -u zhang):$(in_walk getent group diaodu-data | cut -d: -f3)" "$shared/console.ini"
chmod 664 "$shared/console.ini"

# The two operators and the kiosk account in turn: each one's console writes the journal and its call record into
# the files the consoles before it made (an account outside the group gets 数据文件无法写入 and
# 事件记录不可用, and neither would happen).
usr_dir=/usr
for account in zhang li diaodu; do
  as_user=(chroot "$walk" setpriv --reuid=$account --regid=$account --init-groups)
  user_home=/home/$account
  check_status=0
  check_out=$(run_as_user "$usr_dir/bin/dispatch-console" --check 2>&1) || check_status=$?
  expect "$account's --check finds nothing in the way (status $check_status)" test "$check_status" -eq 0
  [ "$check_status" -eq 0 ] || echo "$check_out"
  written=$(journal_count "$shared" "$kind_record_written")
  opened=$(journal_count "$shared" "$kind_serial_opened")
  spawn_console "$work/walk-$account.err" "$work/walk-$account.out"
  console_pid=$!
  pids+=("$console_pid")
  wait_ready "$work/walk-$account.err" || true
  report=$(grep '^dispatch-console ' "$work/walk-$account.err" || true)
  expect "$account's console uses the shared directory: $report" \
    grep -qF "data directory /srv/dispatch-console;" <<<"$report"
  expect "... and has the line" grep -qF "使用串口1" <<<"$report"
  printf 'call-start 3 12\nsleep 300\nstate 3 0\n' >&3
  for _ in $(seq 1 100); do
    [ "$(journal_count "$shared" "$kind_record_written")" -gt "$written" ] && break
    sleep 0.1
  done
  expect "... writes the shared journal" test "$(journal_count "$shared" "$kind_serial_opened")" -gt "$opened"
  expect "... and its call record into the shared huadan.dat" \
    test "$(journal_count "$shared" "$kind_record_written")" -gt "$written"
  kill -TERM "$console_pid"
  wait "$console_pid" 2>/dev/null || true
done
exec 3>&-
exits=$(journal_rows "$shared" "$kind_exit" | grep -c "会话结束" || true)
expect "the three accounts' exits are in the shared journal ($exits)" test "$exits" -eq 3
expect "no record failed to reach the shared huadan.dat: $(journal_rows "$shared" "$kind_record_failed" | tr '\n' ' ')" \
  test -z "$(journal_rows "$shared" "$kind_record_failed")"
expect "every file in the shared directory is group-writable: $(find "$shared" -type f ! -perm -g+w -printf '%f ')" \
  test -z "$(find "$shared" -type f ! -perm -g+w)"

# The removal, as the manual's last section gives it, against what it says each step leaves.
package_files() {
  in_walk sh -c 'dpkg -l "dispatch-console*" 2>/dev/null | grep "^[a-z][a-z] " || true; ls -d /usr/bin/dispatch-console \
    /usr/bin/switch-sim /usr/share/dispatch-console /usr/share/doc/dispatch-console 2>/dev/null' || true
}
# An entry whose program is gone starts nothing: its TryExec names a program no longer there.
starts_something() {  # entry (this script's path)
  local try
  try=$(sed -n 's/^TryExec=//p' "$1")
  [ -z "$try" ] || in_walk sh -c "command -v '$try'" >/dev/null
}
inert() {  # entry (this script's path)
  [ -f "$1" ] && ! starts_something "$1"
}
while [ "$next" -lt "${#blocks[@]}" ]; do
  block=${blocks[next]}
  run_block "$block" "${sections[next]}"
  if grep -q 'dpkg --remove' "$block"; then
    expect "removed: the programs are gone" test ! -e "$walk/usr/bin/dispatch-console" -a ! -e "$walk/usr/bin/switch-sim"
    expect "... and the system-wide settings kept" grep -qx "dataDir=/srv/dispatch-console" \
      "$walk/etc/dispatch-console/console.ini"
  fi
  if grep -q 'dpkg --purge' "$block"; then
    left=$(package_files)
    expect "purged: nothing of the packages is left: ${left:-nothing}" test -z "$left"
    expect "... the system-wide settings neither" test ! -e "$walk/etc/dispatch-console"
    expect "... nor Qt (autoremove)" test -z "$(in_walk dpkg-query -W -f='${Status}' libqt6widgets6 2>/dev/null |
      grep ' installed$' || true)"
    expect "the shared data directory stays, with the call records" test -s "$shared/huadan.dat"
    expect "the start-at-login copy stays and starts nothing" inert "$walk/etc/xdg/autostart/dispatch-console.desktop"
    expect "the kiosk's session stays and is hidden" inert "$session"
    # The same commands once more, now that dpkg knows neither package: as on a PC that never had the simulator.
    run_block "$block" "${sections[next]} (again, nothing left to purge)"
  fi
  next=$((next + 1))
done
expect "the copy of the shared directory holds the call records" \
  grep -qx "dispatch-console/huadan.dat" <<<"$(tar -tzf "$walk/root/dispatch-console-data.tar.gz")"
remaining=$(cd "$walk" && ls -d srv/dispatch-console etc/xdg/autostart/dispatch-console.desktop \
  etc/lightdm/lightdm.conf.d/50-dispatch-console.conf usr/share/xsessions/dispatch-console.desktop 2>/dev/null || true)
expect "after the clean-up nothing of the set-up is left: ${remaining:-nothing}" test -z "$remaining"
expect "... nor the group" test -z "$(in_walk getent group diaodu-data || true)"

finish
