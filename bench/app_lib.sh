# Sourced by the benches that run the application as a user does (the memory and
# History benches, and through tray_lib.sh the tray benches): the application to
# run, its windows, waiting for them and for its log, and the processes a run
# leaves behind. Expects `here` (the sourcing bench's folder).

app=${ZV_APP:-$(cd "$here/../.." && pwd)/build/bin/zenvora-screen-recorder}

# Starts the application with its HOME and TMPDIR at $home, pinned to the CPUs in
# $cpus when set, its output into $1 (default: none); sets pid.
start_app() {
    local out=${1:-/dev/null}
    if [ -n "${cpus:-}" ]; then
        HOME=$home TMPDIR=$home taskset -c "$cpus" "$app" >"$out" 2>&1 &
    else
        HOME=$home TMPDIR=$home "$app" >"$out" 2>&1 &
    fi
    pid=$!
}

# Processes the application left behind (the scheduler it starts), found by
# the HOME a bench gave them.
kill_left_behind() {
    local h=$1 e
    for e in /proc/[0-9]*/environ; do
        { tr '\0' '\n' <"$e"; } 2>/dev/null | grep -qx "HOME=$h" || continue
        e=${e%/environ}
        kill "${e#/proc/}" 2>/dev/null
    done
}

# A visible window named like the application with the given size, or nothing.
window_sized() {
    local w g
    for w in $(xdotool search --onlyvisible --name '^Zenvora Screen Recorder$' 2>/dev/null); do
        g=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { print $2 }')
        [ "$g" = "$1" ] && { echo "$w"; return; }
    done
}
main_window() { window_sized 900x284; }
history_window() { window_sized 1052x512; }

# Waits up to $2 s until the command $1 prints something; prints it. Gives up at
# once when the bench defines `still_running` and it fails.
wait_for() {
    local out i
    for ((i = 0; i < $2 * 10; i++)); do
        declare -F still_running >/dev/null && ! still_running && return 1
        out=$($1)
        [ -n "$out" ] && { echo "$out"; return 0; }
        sleep 0.1
    done
    return 1
}

# How many lines of the application's log ($log) hold $1; waits up to $3 s until
# at least $2 do.
log_lines() { cat "$log" 2>/dev/null | grep -c -- "$1"; }
wait_log() {
    local i
    for ((i = 0; i < $3 * 10; i++)); do
        declare -F still_running >/dev/null && ! still_running && return 1
        [ "$(log_lines "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
