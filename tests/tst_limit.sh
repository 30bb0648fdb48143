#!/usr/bin/env bash
# scripts/lib/limit.sh on steps that really hang (a FIFO, a stopped FUSE driver, a daemon
# left behind, a stuck server): each fails in time, says what it waits on, leaves nothing
# running. Exits 77 (skipped) only where nothing of it can be tried.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=scripts/lib/limit.sh
. "$here/../scripts/lib/limit.sh"

[ -r /proc/self/syscall ] || { echo "SKIP: /proc/PID/syscall is not readable here"; exit 77; }

scratch=$(mktemp -d)
fs=""
cleanup() {
    if [ -n "$fs" ]; then
        kill -CONT "$fs" 2>/dev/null
        umount -l "$scratch/mount" 2>/dev/null
        kill "$fs" 2>/dev/null
        wait "$fs" 2>/dev/null
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The kernel's own stack of a process, where this system lets root read it.
stack_readable=""
cat /proc/self/stack >/dev/null 2>&1 && stack_readable=1

# A hung step under a 2 s limit: sets report to its stderr and checks the exit code 124,
# the time taken and the step named.
run_hung() {
    local name=$1 started status=0
    shift
    started=$SECONDS
    # The step's output thrown away, as the checks do: the report must still reach stderr.
    (
        exec 2>"$scratch/err"
        unset limit_out
        . "$here/../scripts/lib/limit.sh"
        limit 2 "$name" "$@" <"${step_input:-/dev/null}" >/dev/null 2>&1
    ) || status=$?
    report=$(cat "$scratch/err")
    [ "$status" = 124 ] || fail "$name: exit code $status, not 124"
    [ $((SECONDS - started)) -le 10 ] || fail "$name: took $((SECONDS - started)) s for a limit of 2 s"
    grep -qF "TIMED OUT: \"$name\" was still running after 2 s" <<<"$report" ||
        fail "$name: the step is not named: $report"
}

# Expects a line of the report.
says() {
    grep -qF -- "$2" <<<"$report" || fail "$1: the report does not say \"$2\": $report"
}

# Ended: no process, or one only its new parent has yet to reap.
gone() {
    local state
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$2/status" 2>/dev/null)
    [ -z "$state" ] || [ "${state:0:1}" = Z ] || fail "$1: process $2 is still running: $(tr '\0' ' ' </proc/"$2"/cmdline)"
}

echo "== a step that ends in time"
status=0
output=$(printf 'from the caller\n' | limit 5 "copy" sh -c 'cat; echo to stderr >&2; exit 3' 2>"$scratch/err") ||
    status=$?
[ "$status" = 3 ] || fail "in time: exit code $status, not the step's 3"
[ "$output" = "from the caller" ] || fail "in time: standard input or output not passed through: $output"
[ "$(cat "$scratch/err")" = "to stderr" ] || fail "in time: stderr is $(cat "$scratch/err")"
refused() { echo "refused: $1"; return 5; }
status=0
output=$(limit 5 "a function" refused stock) || status=$?
[ "$status" = 5 ] && [ "$output" = "refused: stock" ] ||
    fail "a shell function as a step: exit code $status, output $output"

echo "== step_limit: a step in a session of its own, without the check's input"
status=0
output=$(printf 'the check\n' | step_limit 5 "own session" sh -c 'cat; awk "{ print \$6 == $$ }" /proc/$$/stat; exit 4') ||
    status=$?
[ "$status" = 4 ] || fail "step_limit: exit code $status, not the step's 4"
[ "$output" = 1 ] || fail "step_limit: the step read the check's input or leads no session of its own: $output"

echo "== limit_report: processes the caller waits for itself"
sleep 600 &
first=$!
sleep 600 &
second=$!
report=$(exec {limit_out}>&1; limit_report "two sleepers" "$first" "$second")
[ "$(grep -c '^TIMED OUT: "two sleepers"' <<<"$report")" = 2 ] || fail "limit_report: not one account each: $report"
says limit_report "  process $first, S (sleeping): sleep 600"
says limit_report "  process $second, S (sleeping): sleep 600"
says limit_report "in clock_nanosleep"
kill -0 "$first" "$second" 2>/dev/null || fail "limit_report: it ended a process it only reports"
[ "$(proc_state "$first")" = S ] || fail "proc_state: $(proc_state "$first"), not S, for a sleeper"
kill "$first" "$second"
wait "$first" "$second" 2>/dev/null

echo "== a FIFO nobody writes"
mkfifo "$scratch/fifo"
run_hung "reading a FIFO" cat "$scratch/fifo"
pid=$(sed -n 's/^  process \([0-9]*\), .*: cat .*fifo$/\1/p' <<<"$report")
[ -n "$pid" ] || fail "FIFO: the process is not named: $report"
says FIFO "in openat of $scratch/fifo"
grep -qE '^    wchan: (wait_for_partner|fifo_open|not readable here)$' <<<"$report" ||
    fail "FIFO: no wchan line: $report"
[ -z "$stack_readable" ] || says FIFO "fifo_open"
[ -z "$pid" ] || gone FIFO "$pid"

echo "== a daemon the step left behind"
# Leaves the step's session and its ended parent, as a Wine server does.
daemon() {
    (setsid sh -c 'echo $$ >"$1"; exec cat "$2"' daemon "$scratch/daemon.pid" "$scratch/fifo" &)
    sleep 600
}
run_hung "leaving a daemon" daemon
daemon_pid=$(cat "$scratch/daemon.pid" 2>/dev/null)
[ -n "$daemon_pid" ] || fail "daemon: it did not start"
[ -z "$daemon_pid" ] || says daemon "  process $daemon_pid, S (sleeping): cat $scratch/fifo"
says daemon "in clock_nanosleep"
[ -z "$daemon_pid" ] || gone daemon "$daemon_pid"

echo "== a step asking a server that hangs"
# As a Wine program asks a Wine server: the stuck writer started before the step is named
# too, and left running.
mkfifo "$scratch/fifo2"
exec {server}< <(exec cat "$scratch/fifo2")
server_pid=$!
step_input=/dev/fd/$server run_hung "asking a server" cat
says server "which process"
says server "is written by:"
says server "  process $server_pid, S (sleeping): cat $scratch/fifo2"
says server "in openat of $scratch/fifo2"
[ -e "/proc/$server_pid" ] || fail "server: the server, no process of the step, was ended"
exec {server}<&-
kill "$server_pid" 2>/dev/null

echo "== a FUSE drive whose driver no longer answers"
why=""
if [ "$(id -u)" != 0 ]; then
    why="mounting needs root"
elif [ ! -e /dev/fuse ]; then
    why="no /dev/fuse here"
fi
if [ -z "$why" ]; then
    mkdir "$scratch/source" "$scratch/mount"
    echo stock >"$scratch/source/default.ide"
    # Debian's Python, which has Debian's fusepy.
    /usr/bin/python3 "$here/support/slowfs.py" "$scratch/source" "$scratch/mount" 0 2>"$scratch/fs.log" &
    fs=$!
    for _ in $(seq 100); do
        mountpoint -q "$scratch/mount" && break
        kill -0 "$fs" 2>/dev/null || break
        sleep 0.1
    done
    mountpoint -q "$scratch/mount" || why="slowfs.py did not mount: $(cat "$scratch/fs.log")"
fi
if [ -n "$why" ]; then
    echo "SKIP: the dead drive: $why"
else
    # The mount is there but its driver sleeps: every call into it waits.
    kill -STOP "$fs"
    run_hung "reading a dead drive" cat "$scratch/mount/default.ide"
    pid=$(sed -n 's/^  process \([0-9]*\), .*: cat .*default.ide$/\1/p' <<<"$report")
    [ -n "$pid" ] || fail "dead drive: the process is not named: $report"
    says "dead drive" "of $scratch/mount/default.ide"
    [ -z "$stack_readable" ] || says "dead drive" "fuse"
    [ -z "$pid" ] || gone "dead drive" "$pid"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "PASS: every hung step failed within its limit and said what it waits on"
