#!/bin/bash
# The console's diagnostics read back from a system journal with journalctl -t dispatch-console:
# the start-up line at priority info and a warning of Qt's own at priority warning, both also on
# standard error. Uses the machine's journal when it runs one; otherwise, as root, a journal of the
# test's own in a private mount namespace (nothing of it is seen outside); otherwise skipped (77).
#
#   journal_check.sh DISPATCH_CONSOLE
set -u
console=$1
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

journal_args=()
if [ -z "${JOURNAL_CHECK_PRIVATE:-}" ]; then
  if [ -S /run/systemd/journal/socket ] && journalctl -n 0 >/dev/null 2>&1; then
    echo "using the machine's journal"
  else
    [ "$(id -u)" -eq 0 ] || skip "no journal here (/run/systemd/journal/socket is missing) and not root to start one"
    command -v unshare >/dev/null || skip "no journal here and no unshare to start one privately"
    [ -x /lib/systemd/systemd-journald ] || skip "no journal here and no systemd-journald to start"
    exec env JOURNAL_CHECK_PRIVATE=1 unshare --mount --propagation private "$0" "$@"
  fi
else
  # The namespace's own /run/systemd, volatile store and (hidden) persistent store.
  mount -t tmpfs -o size=16m,mode=755 tmpfs /run/systemd || skip "cannot mount in a private namespace"
  mkdir -p /run/log
  mount -t tmpfs -o size=64m,mode=755 tmpfs /run/log || skip "cannot mount /run/log privately"
  [ -d /var/log/journal ] && mount -t tmpfs -o size=1m tmpfs /var/log/journal
  /lib/systemd/systemd-journald >/dev/null 2>&1 &
  journald=$!
  trap 'kill $journald 2>/dev/null; wait $journald 2>/dev/null' EXIT
  for _ in $(seq 1 100); do [ -S /run/systemd/journal/socket ] && break; sleep 0.05; done
  [ -S /run/systemd/journal/socket ] || skip "systemd-journald did not start here"
  journal_args=(-D /run/log/journal)
  echo "using a journal of the test's own"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${journald:-}" ] && { kill $journald 2>/dev/null; wait $journald 2>/dev/null; }' EXIT
marker="journal-check-$$-$RANDOM"
data=$work/$marker

# An unknown style makes Qt warn through the console's handler.
QT_QPA_PLATFORM=offscreen "$console" --data-dir "$data" -style no-such-style-$marker \
  >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 300); do grep -q "data directory $data" "$work/err" && break; sleep 0.1; done
kill -TERM $pid 2>/dev/null
wait $pid
grep -q "^dispatch-console .*: data directory $data;" "$work/err" || { cat "$work/err"; fail "no start-up line on standard error"; }
grep -q "no-such-style-$marker" "$work/err" || { cat "$work/err"; fail "no style warning on standard error"; }

entries=""
for _ in $(seq 1 50); do
  entries=$(journalctl "${journal_args[@]}" -t dispatch-console -o json --no-pager 2>/dev/null | grep -F "$marker")
  [ "$(grep -c . <<<"$entries")" -ge 2 ] && break
  sleep 0.1
done
printf '%s\n' "$entries" >"$work/entries"
python3 - "$marker" "$data" "$work/entries" <<'PY' || { journalctl "${journal_args[@]}" -n 20 --no-pager; exit 1; }
import json, sys
marker, data, path = sys.argv[1], sys.argv[2], sys.argv[3]
entries = [json.loads(line) for line in open(path, encoding="utf-8") if line.strip()]
def find(text):
    return [e for e in entries if text in e.get("MESSAGE", "")]
start = find("data directory " + data)
style = find("no-such-style-" + marker)
problems = []
if len(start) != 1:
    problems.append(f"start-up line {len(start)} times in the journal")
elif start[0].get("PRIORITY") != "6" or start[0].get("SYSLOG_IDENTIFIER") != "dispatch-console":
    problems.append(f"start-up line as {start[0].get('PRIORITY')}/{start[0].get('SYSLOG_IDENTIFIER')}")
if len(style) != 1:
    problems.append(f"style warning {len(style)} times in the journal")
elif style[0].get("PRIORITY") != "4":
    problems.append(f"style warning at priority {style[0].get('PRIORITY')}")
for p in problems:
    print("FAIL:", p)
if not problems:
    print("ok: start-up line at priority 6 and Qt's warning at 4 under dispatch-console")
sys.exit(1 if problems else 0)
PY
