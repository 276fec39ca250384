# Sourced by the tray benches (idle_bench, quit_bench): the application to
# run, a tray host, the tray icon, and the processes a run leaves behind.
# Expects `here` (the sourcing bench's folder) and the array `pids`.

app=${ZV_APP:-$(cd "$here/../.." && pwd)/build/bin/zenvora-screen-recorder}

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

# A tray host for the application's icon; waits until it shows.
start_tray_host() {
    wmdocker -iconsize 24 >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do xdotool search --name '^Docker$' >/dev/null 2>&1 && break; sleep 0.1; done
}

# The application's tray icon window (empty when there is none).
tray_icon() {
    xdotool search --onlyvisible --class zenvora 2>/dev/null | while read -r w; do
        g=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry/ { print $2 }')
        [ "${g%x*}" -le 64 ] 2>/dev/null && [ "${g%x*}" -gt 1 ] && { echo "$w"; break; }
    done
}
