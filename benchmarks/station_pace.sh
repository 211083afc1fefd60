#!/usr/bin/env bash
# The pace of the whole station as an operator runs it: the real prx412 process with its
# window under Xvfb, an embedded database on disk, the simulator process beside it.
#
#   benchmarks/station_pace.sh [idle|record|catchup|all] (default all)
#
# idle     CPU of a standby station over PRX_PACE_IDLE_SECONDS (60), window shown, every
#          chart off (a new station's settings) and every chart on with the trend page shown.
# record   CPU of a station recording a 36-position test at every cycle at wall speed (about
#          12 records/s) over PRX_PACE_RECORD_SECONDS (60), trend page shown; the records
#          the controller still holds at the end (none may fall behind).
# catchup  Records/s while the station drains a backlog: an instant controller
#          (PRX_PACE_BACKLOG records, 2000) and replies held back 300 ms
#          (PRX_PACE_SLOW_BACKLOG, 60); beside it, in the same run, the former poll cycle
#          (status and record alternating on the 100 ms tick) on the same kind of backlog.
#
# Prints one line per figure. Folders live below the build tree (on disk, not tmpfs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${PRX_BUILD_DIR:-$root/build}
what=${1:-all}
screen=${PRX_PACE_SCREEN:-1366x768}
idle_seconds=${PRX_PACE_IDLE_SECONDS:-60}
record_seconds=${PRX_PACE_RECORD_SECONDS:-60}
backlog=${PRX_PACE_BACKLOG:-2000}
slow_backlog=${PRX_PACE_SLOW_BACKLOG:-60}
warmup=${PRX_PACE_WARMUP:-10}

runs="$build/pace-runs"
mkdir -p "$runs"
work=$(mktemp -d "$runs/run.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  [ -n "${PRX_PACE_KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# One line to the simulator's control port; its answer.
control() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5)
s.sendall(sys.argv[2].encode() + b"\n")
data = b""
while not data.endswith(b"\n"):
    chunk = s.recv(4096)
    if not chunk:
        break
    data += chunk
print(data.decode().strip())
PY
}
sim_number() { control "$1" status | tr ' ' '\n' | awk -F= -v k="$2" '$1 == k {print $2}'; }

# A station folder: settings pointing at the simulator on $2, charts on or off ($3), an
# embedded database with the schema and a 36-position order; prints the order's key.
make_station() {
  local dir=$1 port=$2 charts=$3 db
  mkdir -p "$dir/Config" "$dir/Data"
  printf '[PRX412]\r\nIPAdresse=127.0.0.1\r\nPort=%s\r\n[Programm]\r\nShowMaximized=ja\r\n' \
    "$port" > "$dir/Config/MERIDANT.INI"
  if [ "$charts" = on ]; then
    {
      printf '[CHARTSETTINGS]\r\n'
      for c in 1 2 3 4 5; do printf 'Anzeigen_Chart_%s=ja\r\n' "$c"; done
      for g in 0 1 2 3 4 5; do printf 'Anzeigen_Chart1_%s=ja\r\n' "$g"; done
      for g in 0 1 2 3 4; do printf 'Anzeigen_Chart2_%s=ja\r\n' "$g"; done
      for k in 3 4 5; do for g in 0 1 2; do printf 'Anzeigen_Chart%s_%s=ja\r\n' "$k" "$g"; done; done
      for s in 1 2 3; do printf 'Anzeigen_Strang_%s=ja\r\n' "$s"; done
    } >> "$dir/Config/MERIDANT.INI"
  fi
  db="$dir/Data/DB412PRX.FDB"
  printf "SET SQL DIALECT 3;\nCREATE DATABASE '%s' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" "$db" \
    | isql-fb -q >/dev/null
  isql-fb -q -user SYSDBA -i "$root/db/schema.sql" "$db" >/dev/null
  local occupied=111111111111111111111111111111111111
  isql-fb -q -user SYSDBA "$db" <<SQL | awk '/^ *[0-9]+ *$/ {print $1}' | tail -1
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
  VALUES (:K, 'PACE-' || :K, 'IGBT-Modul', 'Messung', CURRENT_TIMESTAMP, 2, 'A', '$occupied',
    '$occupied', 100000000, 150, 150, 150, 1, 1, 1, 2, 2, 2, 5, 0, 0, 0, 15000, 25, 25, 25,
    100, 1, 20, 120);
  SUSPEND;
END^
SET TERM ; ^
COMMIT;
SQL
}

# Starts the simulator: control port $1, the rest its options; its pid in $sim_pid.
start_sim() {
  local control_port=$1
  shift
  "$build/sim/prx412-sim" --control-port "$control_port" "$@" > "$work/sim.$control_port.log" 2>&1 &
  sim_pid=$!
  pids+=("$sim_pid")
  for _ in $(seq 50); do control "$control_port" status >/dev/null 2>&1 && return; sleep 0.1; done
  echo "simulator did not start" >&2
  exit 1
}

# Starts the station in folder $1 under its own Xvfb, showing page $2; pid in $station_pid.
start_station() {
  local dir=$1 page=$2
  rm -f "$dir/station.pid"
  (
    cd "$dir"
    exec xvfb-run -a -s "-screen 0 ${screen}x24" \
      sh -c 'echo $$ > station.pid; exec env QT_QPA_PLATFORM=xcb PRX_SHOW_PAGE="$0" "$1" pace-measurement' \
      "$page" "$build/src/app/prx412" > "$dir/station.log" 2>&1
  ) &
  for _ in $(seq 100); do [ -s "$dir/station.pid" ] && break; sleep 0.1; done
  station_pid=$(cat "$dir/station.pid")
  pids+=("$station_pid")
}

stop_station() {
  kill "$station_pid" 2>/dev/null || true
  for _ in $(seq 150); do kill -0 "$station_pid" 2>/dev/null || return 0; sleep 0.1; done
  echo "station did not end within 15 s of SIGTERM" >&2
  kill -9 "$station_pid" 2>/dev/null || true
}

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Percent of a core the process $1 used over $2 seconds.
cpu_percent() {
  local pid=$1 seconds=$2 t0 t1 s0 s1 hz
  hz=$(getconf CLK_TCK)
  s0=$(ticks "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  s1=$(ticks "$pid"); t1=$(date +%s.%N)
  awk -v d=$((s1 - s0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.2f %% of a core (%.2f s cpu over %.1f s)", 100 * d / hz / (t1 - t0), d / hz, t1 - t0 }'
}

idle() {
  local charts page sim_port control_port dir
  for charts in off on; do
    page=2
    [ "$charts" = on ] && page=5
    sim_port=$(free_port); control_port=$(free_port)
    dir="$work/idle-$charts"
    make_station "$dir" "$sim_port" "$charts" >/dev/null
    start_sim "$control_port" --port "$sim_port"
    start_station "$dir" "$page"
    sleep "$warmup"
    echo "idle, standby, charts $charts, page $page, ${idle_seconds} s: station $(cpu_percent "$station_pid" "$idle_seconds")"
    stop_station
    kill "$sim_pid" 2>/dev/null || true
  done
}

record() {
  local sim_port control_port dir key before after pending
  sim_port=$(free_port); control_port=$(free_port)
  dir="$work/record"
  key=$(make_station "$dir" "$sim_port" on)
  start_sim "$control_port" --port "$sim_port" --speed 1 --record-every 1 \
    --start-test "$key" --start-positions 36
  start_station "$dir" 5
  sleep "$warmup"
  before=$(sim_number "$control_port" records)
  local cpu
  cpu=$(cpu_percent "$station_pid" "$record_seconds")
  after=$(sim_number "$control_port" records)
  pending=$(sim_number "$control_port" pending)
  echo "recording 36 positions at every cycle, wall speed, trend page, ${record_seconds} s: station $cpu;" \
    "$(awk -v n=$((after - before)) -v s="$record_seconds" 'BEGIN { printf "%.1f", n / s }') records/s made," \
    "$pending still in the controller at the end"
  stop_station
  kill "$sim_pid" 2>/dev/null || true
}

# A backlog of $2 records in a simulator on control port $1 (recording 36 positions at every
# cycle), then the bench stopped by a plant fault so the backlog stays as it is.
make_backlog() {
  local control_port=$1 records=$2
  for _ in $(seq 1200); do
    [ "$(sim_number "$control_port" records)" -ge "$records" ] && break
    sleep 0.1
  done
  control "$control_port" "fail 102" >/dev/null
}

# Records/s of the station (pid $2) draining the backlog of the simulator on control port $1:
# from the first record fetched to the last, read from the simulator's count of records
# waiting; and the station's CPU per record over the same stretch (every thread, the embedded
# database engine's included).
drain_rate() {
  local control_port=$1 pid=$2 start t0 pending first s0
  start=$(sim_number "$control_port" pending)
  for _ in $(seq 600); do
    pending=$(sim_number "$control_port" pending)
    [ "$pending" -lt "$start" ] && break
    sleep 0.05
  done
  first=$pending
  t0=$(date +%s.%N)
  s0=$(ticks "$pid")
  while :; do
    pending=$(sim_number "$control_port" pending)
    [ "$pending" -eq 0 ] && break
    sleep 0.02
  done
  awk -v n=$((first - pending)) -v t0="$t0" -v t1="$(date +%s.%N)" -v d=$(($(ticks "$pid") - s0)) \
    -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.1f records/s (%d records in %.1f s), %.0f us of station cpu per record", n / (t1 - t0), n, t1 - t0, 1e6 * d / hz / n }'
}

catchup_one() {
  local delay=$1 records=$2 speed=$3 sim_port control_port dir key
  sim_port=$(free_port); control_port=$(free_port)
  dir="$work/catchup-$delay"
  key=$(make_station "$dir" "$sim_port" on)
  start_sim "$control_port" --port "$sim_port" --speed "$speed" --record-every 1 \
    --start-test "$key" --start-positions 36
  make_backlog "$control_port" "$records"
  [ "$delay" -gt 0 ] && control "$control_port" "delay $delay" >/dev/null
  start_station "$dir" 5
  echo "catch-up, controller delay ${delay} ms, trend page: station $(drain_rate "$control_port" "$station_pid");" \
    "overlaps $(sim_number "$control_port" overlaps)"
  stop_station
  kill "$sim_pid" 2>/dev/null || true
}

catchup() {
  catchup_one 0 "$backlog" 300
  catchup_one 300 "$slow_backlog" 20
  # The anchor: the former alternation, measured on its own simulator in this run.
  PRX_BENCH_CATCHUP_RECORDS=200 PRX_BENCH_CATCHUP_ANCHOR_RECORDS=100 \
    "$build/benchmarks/bench_catchup" --benchmark_filter='BM_CatchUp/delay_ms:(0|300)/forced_writes:1' \
    --benchmark_format=json 2>/dev/null | /usr/bin/python3 -c '
import json, sys
for b in json.load(sys.stdin)["benchmarks"]:
    print("anchor (former alternation), controller delay %s ms: %.2f records/s" % (
        b["name"].split("delay_ms:")[1].split("/")[0], b["anchor_records_per_s"]))
'
}

echo "screen $screen, warm-up ${warmup} s, $(nproc) cores"
case "$what" in
idle) idle ;;
record) record ;;
catchup) catchup ;;
all) idle; record; catchup ;;
*) echo "usage: $0 [idle|record|catchup|all]" >&2; exit 2 ;;
esac
