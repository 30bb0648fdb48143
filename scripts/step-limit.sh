# Sourced by the checks and the builds: each step that could hang (a chroot,
# an apt-get, a program on an X or Wayland display) gets a time limit, and a
# step that runs past it is named, with what each of its processes waits on,
# so that a hang anywhere on the machine fails fast and in words.
#
# step_limit SECONDS NAME COMMAND...  runs COMMAND in a session of its own
#     (stdin from /dev/null) and returns its status, or 124 once SECONDS have
#     passed: then it tells what hung and ends the session's processes.
# tell_stuck NAME PID...              prints, for PID and every process of
#     its session, its command line, its state, its /proc/PID/wchan and its
#     /proc/PID/stack (readable as root).

# The processes whose session is $1 (the session's leader included).
session_members() {
    local stat rest pid
    for stat in /proc/[0-9]*/stat; do
        rest=$(cat "$stat" 2>/dev/null) || continue
        rest=${rest##*) }
        # state ppid pgrp session ...
        set -- "$1" $rest
        [ "$5" = "$1" ] && { pid=${stat#/proc/}; echo "${pid%/stat}"; }
    done
}

# The state letter of process $1 (Z once it has ended and waits for us).
proc_state() {
    local rest
    rest=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    rest=${rest##*) }
    echo "${rest%% *}"
}

tell_stuck() {
    local name=$1 pid member stack seen=" "
    shift
    echo "STUCK: step \"$name\" ran out of its time; its processes:" >&2
    for pid in "$@"; do
        for member in "$pid" $(session_members "$pid"); do
            case $seen in *" $member "*) continue ;; esac
            seen+="$member "
            [ -d "/proc/$member" ] || continue
            {
                printf '  pid %s: %s\n' "$member" "$(tr '\0' ' ' <"/proc/$member/cmdline" 2>/dev/null)"
                printf '    state %s, waits in %s\n' \
                    "$(sed -n 's/^State:[[:space:]]*//p' "/proc/$member/status" 2>/dev/null)" \
                    "$(cat "/proc/$member/wchan" 2>/dev/null || echo '?')"
                if [ -r "/proc/$member/stack" ] && stack=$(cat "/proc/$member/stack" 2>/dev/null) &&
                    [ -n "$stack" ]; then
                    echo "$stack" | sed 's/^/      /'
                else
                    echo "      (no kernel stack readable)"
                fi
            } >&2
        done
    done
}

step_limit() {
    local limit=$1 name=$2 pid deadline member state status
    shift 2
    # setsid needs no fork here (a background child of a script leads no
    # group), so $! is the session's id.
    setsid "$@" </dev/null &
    pid=$!
    deadline=$((SECONDS + limit))
    while state=$(proc_state "$pid") && [ "$state" != Z ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "TIME LIMIT: step \"$name\" still runs after $limit s" >&2
            tell_stuck "$name" "$pid"
            for member in $(session_members "$pid") "$pid"; do kill -KILL "$member" 2>/dev/null || true; done
            wait "$pid" 2>/dev/null || true
            return 124
        fi
        sleep 0.2
    done
    status=0
    wait "$pid" || status=$?
    return "$status"
}
