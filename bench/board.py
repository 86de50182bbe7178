#!/usr/bin/env python3
"""The board's throughput on loopback (not a test: figures to read).

1. The anchor: the same recorded ten-minute game replayed by ReplayRuns alone, on one core.
2. For SQLite and PostgreSQL (the anchor measured again just before each), and for 1, 2 and 4
   cores (the board and its workers pinned to them with taskset, one worker a core; the load
   generator on a core of its own and PostgreSQL on those between while the processors this
   process may use leave any, see layout()): distinct ten-minute games sent as fast as the board
   answers (games verified and stored a second, a core), then at half that rate (the answer's
   median, p99 and worst, pooled over the rounds).
3. Two boards on one PostgreSQL: 10 000 concurrent submissions, a third of them duplicates;
   every acknowledged game stored once, and the table the same as one board's.

usage: bench/board.py --build build-test [--seconds 5] [--cores 1,2,4] [--rounds 3]
"""

import argparse
import json
import os
import resource
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "board"))
from board_harness import HEADER, Board, Postgres  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def ten_minute_game():
    """The long game of tests/forms (a 70 s run that ends at 2065), then a centre-star run
    that nothing ends, to ten minutes; the load generator adds a last wait and the close."""
    lines = [line for line in open(os.path.join(ROOT, "tests/forms/scripts/long_game.txt"))
             .read().splitlines()
             if line.strip() and line.split()[0] in ("wait", "click", "ok", "close")]
    played = sum(int(line.split()[1]) for line in lines if line.startswith("wait"))
    return (HEADER + "\n".join(lines) + "\nclick frmMain.btnstart\n" +
            "click frmMain.Button2\n" * 8 + f"wait {600000 - played - 1000}\n")


def run(cmd, cpus=None, used=None):
    """Runs `cmd` (on the processors `cpus`, taskset's list, if given) and reads its JSON line;
    the processor seconds it took are added to `used` (a list), if given."""
    if cpus:
        cmd = ["taskset", "-c", cpus] + cmd
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if used is not None:
        used.append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
    return json.loads(out)


def load(build, ports, game_file, requests, connections, rate=0, distinct=0, first=0, cpus=None,
         used=None, samples=False):
    cmd = [os.path.join(build, "bench/veltora-board-load"), "--game", game_file,
           "--requests", str(requests), "--connections", str(connections), "--rate", str(rate),
           "--distinct", str(distinct), "--first", str(first), "--samples", str(int(samples))]
    for port in ports:
        cmd += ["--port", str(port)]
    return run(cmd, cpus, used)


def layout(cores):
    """Where each side runs, among the processors this process may use (its cpuset): the board
    on the first `cores`; the load generator on the last one left, PostgreSQL on those between;
    a side with none left shares all of them. Taskset's lists: board, load generator, database."""
    allowed = sorted(os.sched_getaffinity(0))
    if cores > len(allowed):
        raise SystemExit(f"{cores} cores asked for, {len(allowed)} allowed: {allowed}")
    everything = ",".join(map(str, allowed))
    rest = allowed[cores:]
    board = ",".join(map(str, allowed[:cores]))
    load_cpus = str(rest[-1]) if rest else everything
    database = ",".join(map(str, rest[:-1] or rest)) or everything
    return board, load_cpus, database


def pin_processes(root_pid, cpus):
    """Pins a process and its children (PostgreSQL's server and its backends) to `cpus`."""
    wanted = {int(c) for c in cpus.split(",")}
    children = {root_pid}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == root_pid:
                        children.add(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    for pid in children:
        try:
            os.sched_setaffinity(pid, wanted)
        except OSError:
            pass


def pooled(sample_lists):
    """Median, p99 and worst of all the samples together, as table cells."""
    samples = sorted(x for samples in sample_lists for x in samples)
    p99 = samples[min(len(samples) - 1, int(0.99 * len(samples)))]
    return f"{statistics.median(samples):.1f} ms | {p99:.1f} ms | {samples[-1]:.1f} ms"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--cores", default="1,2,4", help="empty: only the two boards")
    parser.add_argument("--concurrent", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=3,
                        help="each row this many times: the anchor, a new database, the loads")
    args = parser.parse_args()
    board_program = os.path.join(args.build, "tools/board/veltora-board")
    folder = tempfile.mkdtemp(prefix="veltora-board-bench-")
    game_file = os.path.join(folder, "ten-minutes.txt")
    with open(game_file, "w") as f:
        f.write(ten_minute_game())

    anchor_program = os.path.join(args.build, "bench/veltora-board-anchor")
    first_core = layout(1)[0]
    anchor = run([anchor_program, game_file, str(args.seconds)], cpus=first_core)
    per_core = anchor["games_per_second"]
    print(f"anchor: ReplayRuns alone, core {first_core}: {per_core:.0f} ten-minute games/s "
          f"({anchor['timer_events']} timer events each)", flush=True)

    pg = Postgres()
    first = 0
    print("| store | cores (board; load generator; database) | games/s a core | of the anchor "
          "(its range) | half load: median | p99 | worst | load generator's CPU |")
    print("|---|---|---|---|---|---|---|---|", flush=True)
    try:
        for label, make_db in (("SQLite", lambda n: os.path.join(folder, f"{n}.sqlite")),
                               ("PostgreSQL", lambda n: pg.create(n))):
            for cores in [int(c) for c in args.cores.split(",") if c]:
                board_cpus, load_cpus, database_cpus = layout(cores)
                pin_processes(pg.server_pid(), database_cpus)
                rounds = []
                for round_number in range(args.rounds):
                    # The anchor again, on the board's first core, just before: it moves.
                    per_core = run([anchor_program, game_file, str(args.seconds / 2)],
                                   cpus=first_core)["games_per_second"]
                    db = make_db(f"b{label.lower()}{cores}r{round_number}")
                    board = Board(board_program, db, workers=cores, threads=str(4 * cores + 4),
                                  cpus=board_cpus)
                    used = []
                    try:
                        n = int(per_core * cores * args.seconds)
                        full = load(args.build, [board.port], game_file, n, 4 * cores,
                                    first=first, cpus=load_cpus, used=used)
                        first += n
                        half = load(args.build, [board.port], game_file, int(n / 2),
                                    4 * cores, rate=full["per_second"] / 2, first=first,
                                    cpus=load_cpus, samples=True)
                        first += n
                    finally:
                        board.stop()
                    if set(full["status"]) != {"201"} or set(half["status"]) != {"201"}:
                        print(f"{label}, {cores} core(s): statuses {full['status']} "
                              f"{half['status']}", flush=True)
                    rounds.append((full["per_second"] / cores, per_core, half["samples_ms"],
                                   used[0] / full["seconds"]))
                # The rate and its share: medians over the rounds; the answer's times pooled.
                rate = statistics.median(r[0] for r in rounds)
                share = statistics.median(r[0] / r[1] for r in rounds)
                anchors = [r[1] for r in rounds]
                database = f"; {database_cpus}" if label == "PostgreSQL" else ""
                print(f"| {label} | {cores} ({board_cpus}; {load_cpus}{database}) | {rate:.0f} | "
                      f"{100 * share:.0f} % ({min(anchors):.0f} to {max(anchors):.0f}) | "
                      f"{pooled(r[2] for r in rounds)} | "
                      f"{100 * statistics.median(r[3] for r in rounds):.0f} % of a core |",
                      flush=True)

        # Two boards, one database, many submissions at once, a third of them duplicates.
        shared = pg.create("shared")
        boards = [Board(board_program, shared, workers=2), Board(board_program, shared, workers=2)]
        try:
            distinct = args.concurrent * 2 // 3
            got = load(args.build, [b.port for b in boards], game_file, args.concurrent, 64,
                       distinct=distinct, first=10_000_000)
        finally:
            for b in boards:
                b.stop()
        single = pg.create("single")
        board = Board(board_program, single, workers=4)
        try:
            alone = load(args.build, [board.port], game_file, args.concurrent, 64,
                         distinct=distinct, first=10_000_000)
        finally:
            board.stop()
        ids = got.get("ids", {})
        one_each = all(len(set(v)) == 1 for v in ids.values())
        acknowledged = sum(len(v) for v in ids.values())

        def table(db):
            return subprocess.run(
                ["psql", db, "-At", "-c",
                 "SELECT g.file, r.number, r.distance, 1 + (SELECT count(*) FROM runs o WHERE "
                 "o.centre = r.centre AND o.distance > r.distance) FROM runs r JOIN games g ON "
                 "g.id = r.game_id ORDER BY 1, 2"],
                check=True, capture_output=True, text=True).stdout
        count = subprocess.run(["psql", shared, "-At", "-c", "SELECT count(*) FROM games"],
                               check=True, capture_output=True, text=True).stdout.strip()
        same = table(shared) == table(single)
        print(f"two boards, one PostgreSQL: {args.concurrent} submissions of {distinct} games "
              f"in {got['seconds']:.1f} s, statuses {got['status']}; {acknowledged} acknowledged, "
              f"{len(ids)} games, each one entry: {one_each}; {count} stored; "
              f"ranks as one board's ({alone['status']}): {same}", flush=True)
    finally:
        pg.stop()


if __name__ == "__main__":
    main()
