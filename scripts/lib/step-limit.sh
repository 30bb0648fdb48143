# Sourced by the Linux checks and builds: each step that could hang (a
# chroot, an apt-get, a program on an X or Wayland display) gets a time limit
# through scripts/lib/limit.sh, which names a step that runs past it and what
# each of its processes waits on.
#
# step_limit SECONDS NAME COMMAND...  runs COMMAND in a session of its own,
#     with stdin from /dev/null, so that no step reads the check's input.
# tell_stuck NAME PID...              tells what PID and its processes wait on,
#     for a step the caller waits for in its own way.
# shellcheck source=scripts/lib/limit.sh
. "$(dirname "${BASH_SOURCE[0]}")/limit.sh"

# The state letter of process $1 (Z once it has ended and waits for us).
proc_state() {
    local rest
    rest=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    rest=${rest##*) }
    echo "${rest%% *}"
}

tell_stuck() {
    local name=$1 pid
    shift
    for pid in "$@"; do limit_report "$name" "$pid"; done
}

step_limit() {
    local seconds=$1 name=$2
    shift 2
    limit "$seconds" "$name" setsid "$@" </dev/null
}
