# Sourced by the tray benches (idle_bench, quit_bench): what app_lib.sh has,
# a tray host and the tray icon.
# Expects `here` (the sourcing bench's folder) and the array `pids`.

. "$here/../app_lib.sh"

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
