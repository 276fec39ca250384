#!/bin/bash
# app_memory_bench.sh [cycles] [seconds] [cpus]
# Run under bench/desktop (a display with a window manager and a sound server
# with a microphone). One process of the application, as a user runs it: a
# fresh HOME at the defaults (with the countdown off and the log on, so the
# bench can follow it), then `cycles` (default 10) times: record the whole
# screen with the system sound for `seconds` (default 5), started and stopped
# with the start/stop hotkey (F7); History opens by itself on the new
# recording; its play button plays it to its end; History is closed (Alt+F4, the window
# manager's close). After each cycle, with the main window back: the process's
# resident memory (VmRSS), proportional memory (Pss, and its anonymous part)
# and peak resident memory (VmHWM). Last against first cycle at the end
# (goal: at most 1.3 for PSS and peak). With `cpus` the application runs
# pinned to them. With ZV_SMAPS_DIR set, the process's memory maps after each
# cycle are kept there (smaps.N) to see where it grew. Figures only; it never
# fails on them.
set -u
cycles=${1:-10}
secs=${2:-5}
cpus=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app_lib.sh"
home=$(mktemp -d /tmp/zv_memory_bench.XXXXXX)
pid=
for tool in xdotool xmlstarlet import xdpyinfo; do
    command -v $tool >/dev/null || { echo "memory_bench: needs $tool"; exit 0; }
done
[ -x "$app" ] || { echo "memory_bench: $app is not built"; exit 0; }

cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wait 2>/dev/null
    kill_left_behind "$home"
    rm -rf "$home"
}
trap cleanup EXIT INT TERM

kb() { awk -v k="$1" '$1 == k":" { print $2 }' "$2"; }
figures() {
    local rss pss anon hwm
    rss=$(kb VmRSS /proc/$pid/status)
    hwm=$(kb VmHWM /proc/$pid/status)
    pss=$(kb Pss /proc/$pid/smaps_rollup)
    anon=$(kb Pss_Anon /proc/$pid/smaps_rollup)
    echo "$rss $pss $anon $hwm"
}
# The player's position label and slider, as a checksum of their pixels.
player_bar() { import -window "$hist" -crop 500x24+50+470 +repage rgb:- 2>/dev/null | md5sum; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }

# First start: the defaults are written; then the countdown goes off, the log on
# and the record area becomes the whole screen.
start_app
wait_for main_window 60 >/dev/null || { echo "memory_bench: no main window"; exit 0; }
kill "$pid"
wait "$pid" 2>/dev/null
pid=
kill_left_behind "$home"
settings=$(find "$home" -name ProjectDatas.xml | head -1)
[ -n "$settings" ] || { echo "memory_bench: no settings file after the first start"; exit 0; }
# The record area is the whole screen (the default is a 640 x 480 area).
screen=$(xdpyinfo | awk '/dimensions:/ { sub("x", ",", $2); print $2; exit }')
xmlstarlet ed -L -u '//q_general.bShowCount' -v 0 -u '//bc_show_logs' -v 1 \
    -u '//q_record.posRec' -v 0,0 -u '//q_record.szRec' -v "$screen,0,0" "$settings"
log=$(dirname "$settings")/log.txt

start_app
wait_for main_window 60 >/dev/null || { echo "memory_bench: no main window"; exit 0; }
sleep 3
tick=$(getconf CLK_TCK)
read -r rss pss anon hwm <<<"$(figures)"
printf '%-14s %8s %8s %8s %8s   %s\n' "" "RSS MB" "PSS MB" "anon" "peak MB" "played (CPU s)"
printf '%-14s %8d %8d %8d %8d\n' "after start" $((rss / 1024)) $((pss / 1024)) $((anon / 1024)) $((hwm / 1024))

first=
for ((c = 1; c <= cycles; c++)); do
    xdotool key F7
    wait_log "timer Start" "$c" 30 || { echo "cycle $c: the recording did not start"; break; }
    sleep "$secs"
    xdotool key F7
    wait_log "recording stopped" "$c" 30 || { echo "cycle $c: the recording did not stop"; break; }
    hist=$(wait_for history_window 60) || { echo "cycle $c: History did not open"; break; }
    sleep 1
    xdotool windowactivate --sync "$hist" 2>/dev/null
    before=$(cpu_ticks)
    # The play button, bottom left of the player's bar: History takes no
    # play key, so a key press would leave the recording unplayed.
    bar=$(player_bar)
    xdotool mousemove --window "$hist" 32 482 click 1
    sleep 1.5
    [ "$(player_bar)" != "$bar" ] || { echo "cycle $c: the recording did not play"; break; }
    sleep $((secs + 1))
    played=$(awk -v a="$before" -v b="$(cpu_ticks)" -v hz="$tick" 'BEGIN { printf "%.1f", (b - a) / hz }')
    xdotool windowactivate --sync "$hist" key alt+F4 2>/dev/null
    wait_for main_window 30 >/dev/null || { echo "cycle $c: the main window did not come back"; break; }
    sleep 2
    read -r rss pss anon hwm <<<"$(figures)"
    [ -n "${ZV_SMAPS_DIR:-}" ] && cat /proc/$pid/smaps >"$ZV_SMAPS_DIR/smaps.$c" 2>/dev/null
    printf '%-14s %8d %8d %8d %8d   %s\n' "cycle $c" $((rss / 1024)) $((pss / 1024)) $((anon / 1024)) $((hwm / 1024)) "$played"
    [ -z "$first" ] && first="$rss $pss $anon $hwm"
    last="$rss $pss $anon $hwm"
done
if [ -n "$first" ]; then
    read -r r1 p1 a1 h1 <<<"$first"
    read -r r2 p2 a2 h2 <<<"$last"
    awk -v r1="$r1" -v r2="$r2" -v p1="$p1" -v p2="$p2" -v a1="$a1" -v a2="$a2" -v h1="$h1" -v h2="$h2" 'BEGIN {
        printf "last against the first cycle: RSS %.2f, PSS %.2f (anonymous %.2f), peak %.2f (goal: PSS and peak at most 1.3)\n",
            r2 / r1, p2 / p1, a2 / a1, h2 / h1 }'
fi
