#!/bin/bash
# history_rounds.sh [rounds] [cpus] [busy]
# Run under bench/desktop. One process of the application, as a user runs it:
# `rounds` (default 50) times record for 2 s with the start/stop hotkey (F7),
# History opens by itself on the new recording, its play button plays it for
# 2 s, History is closed (Alt+F4). The record area alternates between a
# 600 x 400 region dragged with "Select area to record" and the whole screen,
# so History shows pictures of another size each time. With `cpus` the
# application runs pinned to them, and `busy` (default 0) busy loops run on
# those CPUs alongside. Prints one line per round and how the run ended;
# ZV_APP names another build of the application.
set -u
rounds=${1:-50}
cpus=${2:-}
busy=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../app_lib.sh"
home=$(mktemp -d /tmp/zv_history_rounds.XXXXXX)
pid=
loads=()
for tool in xdotool xmlstarlet ffprobe; do
    command -v $tool >/dev/null || { echo "history_rounds: needs $tool"; exit 0; }
done
[ -x "$app" ] || { echo "history_rounds: $app is not built"; exit 0; }

cleanup() {
    for l in "${loads[@]}"; do kill "$l" 2>/dev/null; done
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    wait 2>/dev/null
    kill_left_behind "$home"
    rm -rf "$home"
}
trap cleanup EXIT INT TERM

alive() { kill -0 "$pid" 2>/dev/null; }
still_running() { alive; }
# Clicks at x, y of window $1.
click_in() {
    xdotool windowactivate --sync "$1" 2>/dev/null
    xdotool mousemove --window "$1" "$2" "$3" click 1
    sleep 0.8
}
ended() {
    echo "round $1: $2"
    if alive; then
        echo "history_rounds: the application still runs"
    else
        wait "$pid"
        echo "history_rounds: the application ENDED (exit status $?) after $(($1 - 1)) whole rounds; its last words:"
        tail -n 5 "$home/stderr"
    fi
    exit 1
}

# First start writes the defaults; then the countdown goes off and the log on.
start_app "$home/stderr"
wait_for main_window 60 >/dev/null || { echo "history_rounds: no main window"; exit 0; }
kill "$pid"
wait "$pid" 2>/dev/null
settings=$(find "$home" -name ProjectDatas.xml | head -1)
[ -n "$settings" ] || { echo "history_rounds: no settings file after the first start"; exit 0; }
xmlstarlet ed -L -u '//q_general.bShowCount' -v 0 -u '//bc_show_logs' -v 1 "$settings"
log=$(dirname "$settings")/log.txt
videos="$home/Documents/Zenvora Screen Recorder/Converted/Video"

start_app "$home/stderr"
main=$(wait_for main_window 60) || { echo "history_rounds: no main window"; exit 0; }
sleep 2
if [ -n "$cpus" ] && [ "$busy" -gt 0 ]; then
    for ((i = 0; i < busy; i++)); do
        taskset -c "$cpus" bash -c 'while :; do :; done' &
        loads+=($!)
    done
fi
echo "history_rounds: $rounds rounds${cpus:+ on CPUs $cpus}, $busy busy loops"
for ((r = 1; r <= rounds; r++)); do
    # The area list under the area panel's size fields: Full Screen, or
    # Select area to record and a drag.
    click_in "$main" 102 192
    if ((r % 2 == 0)); then
        click_in "$main" 101 217
        area=screen
    else
        click_in "$main" 133 242
        sleep 1
        xdotool mousemove 300 200 mousedown 1 mousemove 600 400 sleep 0.2 mousemove 900 600 sleep 0.2 mouseup 1
        wait_for main_window 30 >/dev/null || ended "$r" "the main window did not come back after the pick"
        sleep 0.8
        area=600x400
    fi
    xdotool key F7
    wait_log "timer Start" "$r" 30 || ended "$r" "the recording did not start"
    sleep 2
    xdotool key F7
    wait_log "recording stopped" "$r" 30 || ended "$r" "the recording did not stop"
    hist=$(wait_for history_window 60) || ended "$r" "History did not open"
    sleep 1
    click_in "$hist" 32 482
    sleep 2
    alive || ended "$r" "while History played"
    xdotool windowactivate --sync "$hist" key alt+F4 2>/dev/null
    wait_for main_window 30 >/dev/null || ended "$r" "the main window did not come back after History"
    newest=$(ls -t "$videos" | head -1)
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$videos/$newest")
    echo "round $r: $area, recorded $size, History showed and played it"
done
echo "history_rounds: $rounds rounds, the application still runs"
