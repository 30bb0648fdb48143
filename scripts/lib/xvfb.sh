# shellcheck shell=bash
# Sourced by the start checks: start_xvfb FOLDER exports DISPLAY of an X server of our own
# (-displayfd: picked free and said once ready), its pid in xvfb for the caller to kill.
start_xvfb() {
    local folder=$1
    unset XAUTHORITY
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
    # shellcheck disable=SC2034 # the caller's to end
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$folder/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$folder/display" ]; then
        echo "Xvfb did not start" >&2
        cat "$folder/xvfb.log" >&2
        exit 1
    fi
    DISPLAY=:$(cat "$folder/display")
    export DISPLAY
}
