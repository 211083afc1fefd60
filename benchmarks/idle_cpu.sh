#!/usr/bin/env bash
# Idle cost of the station with its window shown: the station polls an idle bench simulator
# under Xvfb, and the CPU time of the station process (and of the X server that draws for it)
# is read from /proc over a stretch of wall time, after a warm-up.
#   benchmarks/idle_cpu.sh [seconds=60] [screen=1366x768]
# The window shows the page it opens with, "Prüfstandwerte" with its 36 device displays.
# A start parameter lets it run beside a station already open on this machine.
# Prints one line per process: "<name> <cpu seconds> over <wall seconds> s = <percent> % of a core".
# PRX_IDLE_LAB=off measures the station with its lab view switched off (on by default; it
# then listens on a free loopback port with no client).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${PRX_BUILD_DIR:-$root/build}
seconds=${1:-60}
screen=${2:-1366x768}
warmup=${PRX_IDLE_WARMUP:-10}

work=$(mktemp -d)
sim_pid=""
station_pid=""
cleanup() {
  # The station closes in its own order (the database last); its folder goes only after.
  if [ -n "$station_pid" ] && kill "$station_pid" 2>/dev/null; then
    for _ in $(seq 150); do kill -0 "$station_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -9 "$station_pid" 2>/dev/null; then
      echo "station did not end within 15 s of SIGTERM" >&2
    fi
  fi
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  sleep 1
  [ -n "${PRX_IDLE_KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
station="$work/veksoft/station"
mkdir -p "$station/Config"
printf '[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%s\r\n[Programm]\r\nShowMaximized=ja\r\n' "$port" \
  > "$station/Config/MERIDANT.INI"
lab_enabled=ja
[ "${PRX_IDLE_LAB:-on}" = off ] && lab_enabled=nein
printf '[Laboransicht]\r\nAktiv=%s\r\nPort=0\r\n' "$lab_enabled" >> "$station/Config/MERIDANT.INI"

"$build/sim/prx412-sim" --port "$port" > "$work/sim.log" 2>&1 &
sim_pid=$!

cd "$station"
xvfb-run -a -s "-screen 0 ${screen}x24" \
  sh -c 'echo $$ > "$0/station.pid"; exec env QT_QPA_PLATFORM=xcb "$1" idle-measurement' \
  "$work" "$build/src/app/prx412" > "$work/station.log" 2>&1 &
for _ in $(seq 100); do [ -s "$work/station.pid" ] && break; sleep 0.1; done
station_pid=$(cat "$work/station.pid")

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The X server of this run: the Xvfb process whose child chain holds the station.
xvfb_pid=$(ps -o ppid= -p "$station_pid" | tr -d ' ')
xvfb_pid=$(pgrep -P "$xvfb_pid" -x Xvfb || true)

sleep "$warmup"
hz=$(getconf CLK_TCK)
s0=$(ticks "$station_pid"); x0=${xvfb_pid:+$(ticks "$xvfb_pid")}
t0=$(date +%s.%N)
sleep "$seconds"
s1=$(ticks "$station_pid"); x1=${xvfb_pid:+$(ticks "$xvfb_pid")}
t1=$(date +%s.%N)
report() {
  awk -v name="$1" -v d="$2" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { w = t1 - t0; printf "%s %.2f s cpu over %.1f s = %.2f %% of a core\n", name, d / hz, w, 100 * d / hz / w }'
}
echo "screen $screen, warm-up ${warmup} s"
report station $((s1 - s0))
[ -n "$xvfb_pid" ] && report Xvfb $((x1 - x0))
