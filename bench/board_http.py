#!/usr/bin/env python3
"""The board's HTTP library, chosen by measure (not a test: figures to read).

veltora-board-http serves the board's work (the checks, one replay by the board's own worker
processes, a JSON answer; nothing stored) behind cpp-httplib, Boost.Beast or libmicrohttpd.
For each library and for 1, 2 and 4 cores (the server and its workers pinned to them, one
worker a core, the load generator on a core of its own while the processors this process may
use leave one): the anchor (ReplayRuns alone, on the server's first core) just before, then
distinct ten-minute games from veltora-board-load as fast as answers come, then at half that
rate. Each row: games a second a core and its share of the anchor, the answer's median, p99
and worst at full and at half load, the server process's peak memory and threads, and the
processor time its own threads (the HTTP layer, the checks, the pipe to the workers; not the
replays) took a request at full load, which the machine's swings in speed move least.

usage: bench/board_http.py --build build-test [--seconds 4] [--cores 1,2,4] [--rounds 2]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board import layout, load, pooled, run, ten_minute_game  # noqa: E402

FRONTS = ("httplib", "beast", "microhttpd")


def status_of(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return int(fields["Threads"]), int(fields["VmHWM"].split()[0])


def cpu_seconds(pid):
    """The processor time of the process's own threads (its workers not counted)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Server:
    def __init__(self, build, front, cores, cpus):
        self.process = subprocess.Popen(
            ["taskset", "-c", cpus, os.path.join(build, "bench/veltora-board-http"),
             "--front", front, "--board", os.path.join(build, "tools/board/veltora-board"),
             "--workers", str(cores), "--threads", str(4 * cores + 4)],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if "listening on" not in line:
            raise RuntimeError(f"{front} did not start: {line}")
        self.port = int(line.rsplit(":", 1)[1])
        self.threads = 0
        self.sampling = True
        self.sampler = threading.Thread(target=self.sample)
        self.sampler.start()

    def sample(self):
        while self.sampling:
            self.threads = max(self.threads, status_of(self.process.pid)[0])
            time.sleep(0.02)

    def stop(self):
        self.sampling = False
        self.sampler.join()
        peak_kib = status_of(self.process.pid)[1]
        self.process.terminate()
        self.process.wait(30)
        return peak_kib


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--seconds", type=float, default=4)
    parser.add_argument("--cores", default="1,2,4")
    parser.add_argument("--rounds", type=int, default=2,
                        help="each library this many times a row, in turn")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="veltora-board-http-")
    game_file = os.path.join(folder, "ten-minutes.txt")
    with open(game_file, "w") as f:
        f.write(ten_minute_game())
    anchor_program = os.path.join(args.build, "bench/veltora-board-anchor")

    print("| library | cores (server; load) | games/s a core | of the anchor | full: median | "
          "p99 | worst | half: median | p99 | worst | server's peak RSS | threads | "
          "server's CPU a request |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for cores in [int(c) for c in args.cores.split(",") if c]:
        board_cpus, load_cpus, _ = layout(cores)
        got = {front: [] for front in FRONTS}
        for _ in range(args.rounds):
            for front in FRONTS:
                per_core = run([anchor_program, game_file, str(args.seconds / 2)],
                               cpus=board_cpus.split(",")[0])["games_per_second"]
                server = Server(args.build, front, cores, board_cpus)
                try:
                    n = int(per_core * cores * args.seconds)
                    cpu_before = cpu_seconds(server.process.pid)
                    full = load(args.build, [server.port], game_file, n, 4 * cores,
                                cpus=load_cpus, samples=True)
                    http_ms = 1000 * (cpu_seconds(server.process.pid) - cpu_before) / n
                    half = load(args.build, [server.port], game_file, n // 2, 4 * cores,
                                rate=full["per_second"] / 2, cpus=load_cpus, samples=True)
                finally:
                    peak_kib = server.stop()
                got[front].append((full["per_second"] / cores / per_core,
                                   full["per_second"] / cores, full, half, peak_kib,
                                   server.threads, http_ms))
                if set(full["status"]) != {"201"} or set(half["status"]) != {"201"}:
                    print(f"{front}, {cores} core(s): statuses {full['status']} "
                          f"{half['status']}", flush=True)
        for front in FRONTS:
            rows = got[front]
            # The rate: the median over the rounds; the answer's times: every sample pooled.
            share = statistics.median(r[0] for r in rows)
            rate = statistics.median(r[1] for r in rows)
            full_ms = pooled(r[2]["samples_ms"] for r in rows)
            half_ms = pooled(r[3]["samples_ms"] for r in rows)
            print(f"| {front} | {cores} ({board_cpus}; {load_cpus}) | {rate:.0f} | "
                  f"{100 * share:.0f} % | {full_ms} | {half_ms} | "
                  f"{max(r[4] for r in rows) / 1024:.1f} MiB | {max(r[5] for r in rows)} | "
                  f"{statistics.median(r[6] for r in rows):.2f} ms |",
                  flush=True)


if __name__ == "__main__":
    main()
