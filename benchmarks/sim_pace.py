#!/usr/bin/python3
"""The pace of the bench simulator as the station meets it: the real prx412-sim process on
free loopback ports, and a station that registers the demo's test itself: 36 IGBTs at
150 A, 1 s load and 2 s pause, the limits on (VF +5 %, Rth +20 %), 0.3 % noise.

    benchmarks/sim_pace.py [cycles|latency|all] [--seconds 60] [--speeds 1,100,1000,6000,10000]

cycles   Position-cycles per CPU second of the simulator, on one core: the bench runs far
         faster than it can (--speed 1000000), so it cycles flat out; the cycles it made over
         the CPU time it used. With the limits on (every device watched at every cycle, the
         station's usual test) and off (only the cycles that record are measured).
latency  For each speed: the station polls the status ("Z;") every 20 ms and fetches every
         record ("D;") as soon as the status counts it; each reply's round trip (p50, p99,
         max), the simulator's CPU share, and whether the bench kept its speed (cycles made
         against the cycles its clock asked for, and the cycles it is behind at the end, as
         its control port says).

Prints one line per figure, and the machine's load beside it: the round trips include the
waits of a shared machine's scheduler. --realtime (as root) runs the station and the
simulator of the latency runs in the real-time class, ahead of the machine's other work, so
the figures show the simulator's own delays rather than its neighbours' (they use a few per
cent of a core). Needs build/sim/prx412-sim (PRX_BUILD_DIR for another tree).
"""

import argparse
import os
import re
import socket
import subprocess
import sys
import time

KEY = 9
POSITIONS = 36
PERIOD_S = 3.0  # 1 s load + 2 s pause


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def order_commands(limits):
    """P, G, V and S as the station sends them for the demo's test."""
    def join(letter, fields):
        return (letter + ",".join(str(f) for f in fields) + ";").encode()

    p = [KEY, 0, 0, 0, 1, 300, 250, 250, 250, 0, 0, 0, 1500, 1500, 1500, 100, 10, 10,
         10, 10, 10, 20, 20, 20, 5, 25, 0, 10000, -200, 1 if limits else 0, 5, 1500, 20, 5,
         1000, 5, 0, 20, 120, 20, 30, 5, 100, 50, 0]
    g = [KEY, 1] + [15000] * POSITIONS + [18000, 12000, 100, -8000]
    run = [KEY, 0] + [2] * POSITIONS + list(range(1, POSITIONS + 1))
    return [join("P", p), join("G", g), join("V", run), join("S", run)]


class Sim:
    def __init__(self, binary, speed, record_every):
        args = [binary, "--port", "0", "--control-port", "0", "--speed", str(speed),
                "--record-every", str(record_every), "--noise", "0.3"]
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        self.port = self.control_port = None
        while self.port is None:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("prx412-sim did not start: " + " ".join(args))
            m = re.search(r"control on 127\.0\.0\.1:(\d+)", line)
            if m:
                self.control_port = int(m.group(1))
            m = re.search(r"listening on 127\.0\.0\.1:(\d+)", line)
            if m:
                self.port = int(m.group(1))

    def status(self):
        with socket.create_connection(("127.0.0.1", self.control_port), timeout=10) as s:
            s.sendall(b"status\n")
            data = b""
            while not data.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
        return dict(re.findall(r"(\w[\w-]*)=(\S+)", data.decode()))

    def cpu(self):
        return cpu_seconds(self.proc.pid)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Station:
    """The station's end of the link: one command, then its reply up to '#'."""

    def __init__(self, port, limits=True):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""
        self.rtts = []
        for command in order_commands(limits):
            reply = self.exchange(command)
            if reply != command[:1] + str(KEY).encode():
                raise RuntimeError(f"{command[:1].decode()} refused: {reply.decode()}")
        self.rtts.clear()

    def exchange(self, command):
        start = time.perf_counter()
        self.sock.sendall(command)
        while b"#" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the simulator closed the connection")
            self.buffer += chunk
        self.rtts.append(time.perf_counter() - start)
        reply, self.buffer = self.buffer.split(b"#", 1)
        return reply


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100.0 * len(ordered)))]


def load():
    return f"load {os.getloadavg()[0]:.1f}/{os.cpu_count()} cores"


def cycles_flat_out(binary, seconds, limits):
    # Few records, so the record store does not fill and pause the bench meanwhile.
    sim = Sim(binary, 1000000, 1000)
    try:
        Station(sim.port, limits)
        time.sleep(0.5)
        s0, c0, t0 = sim.status(), sim.cpu(), time.monotonic()
        time.sleep(seconds)
        s1, c1, t1 = sim.status(), sim.cpu(), time.monotonic()
    finally:
        sim.stop()
    cycles = int(s1["cycles"]) - int(s0["cycles"])
    cpu = max(c1 - c0, 0.01)
    what = "limits on " if limits else "limits off"
    print(f"cycles flat out, {what}: {cycles * POSITIONS / cpu:,.0f} position-cycles per CPU "
          f"second ({cycles} cycles of {POSITIONS} positions in {cpu:.2f} s CPU, "
          f"{t1 - t0:.1f} s wall; {load()})")


def latency_at(binary, speed, seconds, record_every):
    sim = Sim(binary, speed, record_every)
    try:
        station = Station(sim.port)
        fetched = 0
        start_cycles = None
        deadline = time.monotonic() + seconds
        c0 = sim.cpu()
        t0 = time.monotonic()
        while time.monotonic() < deadline:
            fields = station.exchange(b"Z;").split(b",")
            count = int(fields[13])
            if start_cycles is None:
                start_cycles, t0 = int(fields[12]), time.monotonic()
            while fetched < count and time.monotonic() < deadline:
                reply = station.exchange(b"D;")
                if reply.startswith(b"DE"):
                    break
                fetched += 1
            time.sleep(0.02)
        fields = station.exchange(b"Z;").split(b",")
        t1, c1 = time.monotonic(), sim.cpu()
        end = sim.status()
        made = int(fields[12]) - start_cycles
        asked = (t1 - t0) * speed / PERIOD_S
        rtts = [r * 1000 for r in station.rtts]
        print(f"speed {speed:>6}: replies {len(rtts):6d}  p50 {percentile(rtts, 50):.3f} ms  "
              f"p99 {percentile(rtts, 99):.3f} ms  max {max(rtts):.3f} ms  "
              f"cycles {made}/{asked:.0f} asked ({made / asked * 100 if asked else 100:.1f} %)  "
              f"behind {end.get('behind', 'n/a')}  records fetched {fetched}  "
              f"sim CPU {(c1 - c0) / (t1 - t0) * 100:.1f} %  {load()}")
    except RuntimeError:
        time.sleep(0.5)
        state = "still running: another client took its port?" if sim.proc.poll() is None \
            else f"ended with exit status {sim.proc.poll()}"
        print(f"speed {speed:>6}: the connection closed, the simulator {state}")
        raise
    finally:
        sim.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", nargs="?", default="all", choices=["all", "cycles", "latency"])
    parser.add_argument("--seconds", type=float, default=60, help="per speed (default 60)")
    parser.add_argument("--cycle-seconds", type=float, default=10,
                        help="flat-out measurement (default 10)")
    parser.add_argument("--speeds", default="1,100,1000,6000,10000")
    parser.add_argument("--record-every", type=int, default=200, help="as the demo (200)")
    parser.add_argument("--realtime", action="store_true",
                        help="latency runs in the real-time class (as root)")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.environ.get("PRX_BUILD_DIR", os.path.join(root, "build"))
    binary = os.path.join(build, "sim", "prx412-sim")
    if not os.access(binary, os.X_OK):
        sys.exit(f"{binary} not built (cmake --build {build} --target prx412-sim)")
    if args.what in ("all", "cycles"):
        cycles_flat_out(binary, args.cycle_seconds, limits=True)
        cycles_flat_out(binary, args.cycle_seconds, limits=False)
    if args.what in ("all", "latency"):
        if args.realtime:
            # The simulator, started from here, inherits the class.
            os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
        for speed in args.speeds.split(","):
            latency_at(binary, float(speed) if "." in speed else int(speed), args.seconds,
                       args.record_every)


if __name__ == "__main__":
    main()
