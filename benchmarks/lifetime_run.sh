#!/usr/bin/env bash
# The "Lebensdauer" page on the real program: the prx412 process with its window under Xvfb,
# an embedded database in a working folder of its own, the simulator beside it (noise
# PRX_LIFE_NOISE, default 0.5 %) wearing out a batch of 12 IGBTs (β 5, η PRX_LIFE_ETA,
# default 50 000 cycles, a record every 100 cycles). Two positions are stopped by the
# controller for another error (113, ΔI): one early, one close to its end of life.
#
#   benchmarks/lifetime_run.sh
#
# 1. When the bench stands at PRX_LIFE_SHARE (default 0.8) of the batch's mean drawn life,
#    the station photographs its pages and ends; the page's evaluation and its PDF report
#    are written for the order then stored (build/benchmarks/lifetime_report).
# 2. The station runs on until the batch has ended, photographs its pages again, and the
#    evaluation and the report are written once more.
# Prints the drawn lives, the stops, and both evaluations; keeps the folder (its path is
# printed last) with the photographs and reports.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${PRX_BUILD_DIR:-$root/build}
screen=${PRX_LIFE_SCREEN:-1366x768}
noise=${PRX_LIFE_NOISE:-0.5}
eta=${PRX_LIFE_ETA:-50000}
share=${PRX_LIFE_SHARE:-0.8}
speed=${PRX_LIFE_SPEED:-1500}
seed=${PRX_LIFE_SEED:-36}

runs="$build/lifetime-runs"
mkdir -p "$runs"
work=$(mktemp -d "$runs/run.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
control() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
s.sendall(sys.argv[2].encode() + b"\n")
data = b""
while True:
    try:
        chunk = s.recv(65536)
    except socket.timeout:
        break
    if not chunk:
        break
    data += chunk
    # A reply of several lines ends with "ok"; one line ends the others.
    if data.endswith(b"\n") and (not data.startswith(b"beta=") or data.endswith(b"ok\n")):
        break
print(data.decode().strip())
PY
}
sim_number() { control "$1" status | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k {print $2}'; }

station="$work/station"
mkdir -p "$station/Config" "$station/Data"
sim_port=$(free_port)
control_port=$(free_port)
printf '[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%s\r\n[Programm]\r\nShowMaximized=ja\r\n' \
  "$sim_port" > "$station/Config/MERIDANT.INI"
db="$station/Data/DB412PRX.FDB"
printf "SET SQL DIALECT 3;\nCREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" "$db" \
  | isql-fb -q >/dev/null
isql-fb -q -user SYSDBA -i "$root/db/schema.sql" "$db" >/dev/null
occupied=111111111111000000000000000000000000
key=$(isql-fb -q -user SYSDBA "$db" <<SQL | awk '/^ *[0-9]+ *$/ {print $1}' | tail -1
SET TERM ^ ;
EXECUTE BLOCK RETURNS (K INTEGER) AS
BEGIN
  K = GEN_ID(GEN_AUFTRAGKEY, 1);
  INSERT INTO AUFTRAEGE (AUFTRAGKEY, VERSUCHSNR, BAUTEILTYP, BEDIENER, AENDERUNGSSTAND,
    BAUTEILART, REGELUNG, BELEGUNG, BELEGUNG_AKTUELL, GESAMTZYKLUSANZAHL, LASTSTROM1,
    LASTSTROM2, LASTSTROM3, LASTDAUER_S1, LASTDAUER_S2, LASTDAUER_S3, LASTPAUSE1,
    LASTPAUSE2, LASTPAUSE3, VFANSTIEG_PROZ_OT, VERSUCHSSTATUS, ANZAHLDATENSAETZE,
    ANZAHLZYKLENBISHER, GATESPANNUNG, KUEHLTEMPERATUR_S1, KUEHLTEMPERATUR_S2,
    KUEHLTEMPERATUR_S3, MESSSTROM, GRENZEN_AKTIV, RTH_ANSTIEG_PROZ_OT, TC_OT)
  VALUES (:K, 'LEBEN-' || :K, 'IGBT-Modul', 'Messung', CURRENT_TIMESTAMP, 2, 'A', '$occupied',
    '$occupied', 100000000, 150, 150, 150, 1, 1, 1, 2, 2, 2, 5, 0, 0, 0, 15000, 25, 25, 25,
    100, 1, 20, 120);
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
SQL
)

"$build/sim/prx412-sim" --port "$sim_port" --control-port "$control_port" --speed "$speed" \
  --record-every 100 --life-beta 5 --life-eta "$eta" --life-seed "$seed" --noise "$noise" \
  --start-test "$key" --start-positions 12 > "$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do control "$control_port" status >/dev/null 2>&1 && break; sleep 0.1; done
control "$control_port" life > "$work/lives.txt"
echo "drawn lives (order LEBEN-$key):"
grep -E '^pos=([1-9]|1[0-2]) ' "$work/lives.txt"

# The target cycle, the two stops: the longest-lived other position early, and a VF
# position close to its end of life (after the first photographs when it can be).
read -r target end early late late_at < <(/usr/bin/python3 - "$work/lives.txt" "$share" <<'PY'
import re, sys
lives = [(int(p), int(n), m) for p, n, m in re.findall(r"pos=(\d+) nf=(\d+) mode=(\w+)", open(sys.argv[1]).read()) if int(p) <= 12]
mean = sum(n for _, n, _ in lives) / len(lives)
target = int(float(sys.argv[2]) * mean)
late_candidates = sorted([l for l in lives if l[2] == "VF" and 0.97 * l[1] > target], key=lambda l: l[1]) \
    or sorted([l for l in lives if 0.97 * l[1] > target], key=lambda l: l[1])
late = late_candidates[0]
early = max((l for l in lives if l[0] != late[0]), key=lambda l: l[1])
print(target, int(1.04 * max(n for _, n, _ in lives)), early[0], late[0], int(0.97 * late[1]))
PY
)
early_at=$((target * 6 / 10))
echo "target cycle $target; position $early stopped (113) at cycle $early_at, position $late at $late_at (97 % of its life)"

# Starts the station; it photographs its pages after $1 ms into $2 and ends.
run_station() {
  local after_ms=$1 shots=$2
  mkdir -p "$shots"
  (
    cd "$station"
    PRX_SCREENSHOT_DIR="$shots" PRX_EXIT_AFTER_MS="$after_ms" PRX_DEMO_LINGER_MS=0 \
      exec xvfb-run -a -s "-screen 0 ${screen}x24" env QT_QPA_PLATFORM=xcb \
      "$build/src/app/prx412" >> "$work/station.log" 2>&1
  ) &
  station_job=$!
}
# The bench's cycles/s, measured.
rate() {
  local c0 c1
  c0=$(sim_number "$control_port" cycles); sleep 2; c1=$(sim_number "$control_port" cycles)
  echo $(((c1 - c0) / 2))
}
# Waits until the bench stands at cycle $1, then stops position $2 for error 113.
stop_at() {
  while [ "$(sim_number "$control_port" cycles)" -lt "$1" ]; do sleep 0.2; done
  echo "stop $2 113 at cycle $(sim_number "$control_port" cycles): $(control "$control_port" "stop $2 113")"
}
report() {
  QT_QPA_PLATFORM=offscreen "$build/benchmarks/lifetime_report" "$db" "$key" "$1"
}

per_s=$(rate)
now=$(sim_number "$control_port" cycles)
# The station fetches records as they come; a second or two after the bench's cycle.
run_station $(((target - now) * 1000 / per_s + 1500)) "$work/shots-1"
stop_at "$early_at" "$early"
[ "$late_at" -le "$target" ] && stop_at "$late_at" "$late"
wait "$station_job" || true
echo "--- at $(sim_number "$control_port" cycles) cycles of the bench ($(grep -o 'demo state.*' "$work/station.log" | tail -1))"
report "$work/report-1.pdf"

[ "$late_at" -gt "$target" ] && (stop_at "$late_at" "$late") &
now=$(sim_number "$control_port" cycles)
run_station $(((end - now) * 1000 / per_s + 20000)) "$work/shots-2"
wait "$station_job" || true
echo "--- batch ended: $(control "$control_port" status)"
report "$work/report-2.pdf"
echo "folder: $work"
