# shellcheck shell=bash
# A check's time limit for one step that says what hung: each process's call, file, wchan
# and stack, and whoever writes a pipe it waits on (a Wine server, say). Sourced, or run as
# scripts/lib/limit.sh SECONDS NAME COMMAND. A step's processes are found by
# VELMORA_LIMIT_STEP as well as parenthood, so a daemon it left (wineserver, a FUSE driver)
# is ended too; one asleep beyond any signal is named and left, and the step still fails.

# The report goes to the sourcing script's stderr even where a step's output is thrown
# away; no step inherits it.
[ -n "${limit_out:-}" ] || exec {limit_out}>&2

# The processes of a step: those whose environment carries its mark, and the
# descendants of its first process.
limit_processes() {
    local mark=$1 root=$2 dir pid ppid rest changed
    local -A found=() parent=()
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = "$BASHPID" ] && continue
        if [ -n "$mark" ] && grep -qzxF "VELMORA_LIMIT_STEP=$mark" "$dir/environ" 2>/dev/null; then
            found[$pid]=1
        fi
        # The parent is the field after the name, which may hold spaces and
        # parentheses of its own.
        if { read -r rest <"$dir/stat"; } 2>/dev/null; then
            rest=${rest##*) }
            ppid=${rest#* }
            parent[$pid]=${ppid%% *}
        fi
    done
    [ -e "/proc/$root" ] && found[$root]=1
    changed=1
    while [ -n "$changed" ]; do
        changed=""
        for pid in "${!parent[@]}"; do
            if [ -z "${found[$pid]:-}" ] && [ -n "${found[${parent[$pid]}]:-}" ]; then
                found[$pid]=1
                changed=1
            fi
        done
    done
    printf '%s\n' "${!found[@]}" | sort -n
}

# The text of a NUL-ended string at ADDRESS in a stopped process's memory.
limit_string_at() {
    dd if="/proc/$1/mem" bs=4096 count=1 skip="$(($2))" iflag=skip_bytes 2>/dev/null |
        tr '\0' '\n' | head -n 1
}

# What one process waits on, as far as /proc tells.
limit_describe() {
    local pid=$1 command state syscall number args fd path="" name
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | sed 's/[[:space:]]*$//') || return 0
    [ -n "$command" ] || command="[$(cat "/proc/$pid/comm" 2>/dev/null)]"
    state=$(sed -n 's/^State:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
    echo "  process $pid, $state: $command"
    syscall=$(cat "/proc/$pid/syscall" 2>/dev/null) || syscall=""
    read -r number args <<<"$syscall"
    case $number in
    "" ) name="" ;;
    running) name="running, in no system call" ;;
    -1) name="in the kernel, outside any system call" ;;
    *)
        # x86-64's numbers of the calls a stuck check sleeps in.
        case $number in
        0) name=read fd=1 ;; 1) name=write fd=1 ;; 17) name=pread64 fd=1 ;; 18) name=pwrite64 fd=1 ;;
        5) name=fstat fd=1 ;; 74) name=fsync fd=1 ;; 75) name=fdatasync fd=1 ;; 72) name=fcntl fd=1 ;;
        73) name=flock fd=1 ;; 217) name=getdents64 fd=1 ;; 16) name=ioctl fd=1 ;;
        2) name=open fd=0 path=1 ;; 4) name=stat fd=0 path=1 ;; 6) name=lstat fd=0 path=1 ;;
        21) name=access fd=0 path=1 ;; 82) name=rename fd=0 path=1 ;;
        257) name=openat fd=0 path=2 ;; 262) name=newfstatat fd=0 path=2 ;; 332) name=statx fd=0 path=2 ;;
        269) name=faccessat fd=0 path=2 ;; 439) name=faccessat2 fd=0 path=2 ;;
        7) name=poll ;; 23) name=select ;; 232) name=epoll_wait ;; 281) name=epoll_pwait ;;
        270) name=pselect6 ;; 271) name=ppoll ;; 202) name=futex ;; 61) name=wait4 ;;
        35) name=nanosleep ;; 230) name=clock_nanosleep ;; 34) name=pause ;; 43) name=accept ;;
        288) name=accept4 ;; 45) name=recvfrom ;; 47) name=recvmsg ;; 42) name=connect ;;
        *) name="system call $number" ;;
        esac
        name="in $name"
        # shellcheck disable=SC2086
        set -- $args
        if [ "${fd:-0}" = 1 ] && [ -n "${1:-}" ]; then
            name+=" on $(readlink "/proc/$pid/fd/$(($1))" 2>/dev/null || echo "descriptor $(($1))")"
        elif [ -n "$path" ]; then
            local address=${!path:-}
            [ -n "$address" ] && path=$(limit_string_at "$pid" "$address") && [ -n "$path" ] &&
                name+=" of $path"
        fi
        ;;
    esac
    [ -z "$name" ] || echo "    $name"
    local wchan
    wchan=$(cat "/proc/$pid/wchan" 2>/dev/null) || wchan=""
    if [ -n "$wchan" ] && [ "$wchan" != 0 ]; then
        echo "    wchan: $wchan"
    else
        echo "    wchan: not readable here"
    fi
    local stack
    stack=$(cat "/proc/$pid/stack" 2>/dev/null) || stack=""
    if [ -n "$stack" ]; then
        echo "    stack:"
        printf '%s\n' "$stack" | sed 's/^/      /'
    else
        echo "    stack: not readable here"
    fi
}

# A process asking a server (a Wine program its wineserver) sleeps on the reply, and the
# stuck one is the pipe's writer, maybe no process of the step.
limit_peers() {
    local pid number fd target peer holder seen=" $* "
    for pid in "$@"; do
        read -r number fd _ <"/proc/$pid/syscall" 2>/dev/null || continue
        [ "$number" = 0 ] || continue
        target=$(readlink "/proc/$pid/fd/$((fd))" 2>/dev/null) || continue
        case $target in pipe:*) ;; *) continue ;; esac
        while IFS= read -r peer; do
            holder=${peer#/proc/}
            holder=${holder%%/*}
            case $seen in *" $holder "*) continue ;; esac
            # The writing end only (open for writing: flags ending in 1).
            grep -qE '^flags:[[:space:]]*[0-7]*[13]$' "/proc/$holder/fdinfo/${peer##*/}" 2>/dev/null || continue
            seen+="$holder "
            echo "  $target, which process $pid waits to read, is written by:"
            limit_describe "$holder"
        done < <(find /proc/[0-9]*/fd -maxdepth 1 -lname "pipe:\[${target//[!0-9]/}\]" 2>/dev/null)
    done
}

# limit_report NAME PID...: the account of a step the caller waits for its own way (a
# window that must appear); ends nothing.
limit_report() {
    local name=$1 pid each processes
    shift
    for pid in "$@"; do
        {
            echo "TIMED OUT: \"$name\". What it waits on:"
            processes=$(limit_processes "" "$pid")
            for each in $processes; do
                limit_describe "$each"
            done
            # shellcheck disable=SC2086
            limit_peers $processes
        } >&"$limit_out"
    done
}

# proc_state PID: the state letter (Z once it has ended and waits for us).
proc_state() {
    local rest
    { read -r rest <"/proc/$1/stat"; } 2>/dev/null || return 1
    rest=${rest##*) }
    echo "${rest%% *}"
}

# step_limit: limit for a step that must not read the check's input (own session, /dev/null).
step_limit() {
    local seconds=$1 name=$2
    shift 2
    limit "$seconds" "$name" setsid "$@" </dev/null
}

# limit SECONDS NAME COMMAND [ARGS...]: COMMAND's exit code, or 124 (as timeout(1)) once
# the account went to the sourcing script's stderr; a function runs in a subshell.
limit() {
    local seconds=$1 name=$2
    shift 2
    local mark="$$.$BASHPID.$RANDOM.$SECONDS" pid status=0 deadline state processes
    # The caller's standard input, which bash would otherwise replace with
    # /dev/null for a command put in the background.
    (
        export VELMORA_LIMIT_STEP=$mark
        if [ "$(type -t "$1")" = file ]; then
            exec "$@"
        fi
        "$@"
    ) <&0 {limit_out}>&- &
    pid=$!
    deadline=$((SECONDS + seconds))
    # Polled rather than waited for: a process asleep beyond any signal must
    # not hold the check too.
    while :; do
        state=$(proc_state "$pid") || state=Z
        if [ "$state" = Z ]; then
            wait "$pid" || status=$?
            return "$status"
        fi
        [ "$SECONDS" -lt "$deadline" ] || break
        sleep 0.2
    done

    processes=$(limit_processes "$mark" "$pid")
    {
        echo "TIMED OUT: \"$name\" was still running after $seconds s. What it waits on:"
        local each
        for each in $processes; do
            limit_describe "$each"
        done
        # shellcheck disable=SC2086
        limit_peers $processes
    } >&"$limit_out"
    # shellcheck disable=SC2086
    kill -TERM $processes 2>/dev/null || true
    for _ in $(seq 10); do
        [ -e "/proc/$pid" ] || break
        sleep 0.2
    done
    processes=$(limit_processes "$mark" "$pid")
    # shellcheck disable=SC2086
    [ -z "$processes" ] || kill -KILL $processes 2>/dev/null || true
    for _ in $(seq 25); do
        state=$(proc_state "$pid") || state=Z
        if [ "$state" = Z ]; then
            wait "$pid" 2>/dev/null || true
            return 124
        fi
        sleep 0.2
    done
    echo "TIMED OUT: \"$name\": process $pid cannot be ended (state $state); left as it is" >&"$limit_out"
    return 124
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    if [ $# -lt 3 ]; then
        echo "usage: $0 SECONDS NAME COMMAND [ARGS...]" >&2
        exit 2
    fi
    limit "$@"
fi
