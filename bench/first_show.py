#!/usr/bin/env python3
"""What a window's first show costs the game's GUI thread, where a tick due then would wait.

Plays one steered game per build (bench/pace.py's steering, under a virtual X server with
openbox) to its first end-of-run box, dismisses it, and samples the GUI thread with perf
(CLOCK_MONOTONIC, 20 kHz) from the box's closing to the record window's first frame, the
stretch in which that window is first shown. Prints, per build, the CPU time sampled there,
its longest busy stretch (1 ms slots with samples in a row: how late a tick due at its start
would begin) and the part spent in the font libraries (fontconfig, FreeType). Builds run
in turns, the same way; give the base with --against. Needs perf, run as root.

    bench/first_show.py --build build-release --against BASE_BUILD [--rounds 3]
"""
import argparse
import collections
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pace  # noqa: E402

HZ = 20000


def first_show(build, folder):
    """The GUI thread's samples from the box's closing to the record window's first frame:
    [(seconds after the closing, [frame, ...])], and the stretch's length (s)."""
    x_server = pace.XServer()
    game = None
    try:
        game = pace.Probe([f"{build}/bench/veltora-paced"], x_server, f"{folder}/game.log",
                          env=dict(x_server.env, XDG_DATA_HOME=folder))
        race, buttons = pace.open_race(game, x_server)
        perf = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-F", str(HZ),
                                 "-t", str(game.process.pid), "-o", f"{folder}/perf.data"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        steering = pace.Steering(game, x_server, race, buttons, pace.steering(pace.STEERING),
                                 pace.now_ns() + 200e9)
        steering.start()
        deadline = time.time() + 150
        while steering.log.read().records_shown < 1:
            if time.time() > deadline or steering.error is not None:
                raise RuntimeError(f"{build}: no record window ({steering.error})")
            time.sleep(0.2)
        time.sleep(1.0)
        perf.send_signal(2)
        perf.wait(30)
        steering.until_ns = 0
    finally:
        if game is not None:
            game.stop()
        x_server.close()
    lines = game.lines()
    closed = next(int(l.split()[2]) for l in lines if l.startswith("box closed ")) / 1e9
    frame = next(int(l.split()[2]) for l in lines if l.startswith("frame frmkiroku ")) / 1e9
    script = subprocess.run(["perf", "script", "-i", f"{folder}/perf.data", "-F", "time,ip,dso"],
                            capture_output=True, text=True).stdout
    samples = []
    for line in script.splitlines():
        at, _, dso = line.strip().partition(":")
        if at and closed <= float(at) <= frame:
            samples.append((float(at) - closed, dso.strip()))
    return samples, frame - closed


def figures(samples, span):
    slots = collections.Counter(int(at * 1000) for at, _ in samples)
    longest = run = 0
    for slot in range(int(span * 1000) + 1):
        run = run + 1 if slots.get(slot) else 0
        longest = max(longest, run)
    libraries = collections.Counter(
        "fonts" if "fontconfig" in dso or "freetype" in dso else "other" for _, dso in samples)
    return {"cpu": len(samples) / HZ * 1000, "longest": longest, "span": span * 1000,
            "fonts": libraries["fonts"] / HZ * 1000}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--against", help="the base build, measured in turns with this one")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    builds = {"this": os.path.abspath(args.build)}
    if args.against:
        builds["base"] = os.path.abspath(args.against)
    results = {name: [] for name in builds}
    with tempfile.TemporaryDirectory(prefix="veltora-first-show-") as work:
        for index in range(args.rounds):
            for name, build in (builds.items() if index % 2 == 0 else reversed(builds.items())):
                folder = os.path.join(work, f"{name}-{index}")
                os.makedirs(folder)
                result = figures(*first_show(build, folder))
                results[name].append(result)
                print(f"round {index + 1}, {name}: {result['cpu']:.1f} ms CPU, longest busy "
                      f"{result['longest']} ms, fonts {result['fonts']:.1f} ms, of "
                      f"{result['span']:.1f} ms", file=sys.stderr)
    print("the record window's first show, box closed → its first frame: medians over "
          f"{args.rounds} rounds (worst)")
    print("| build | GUI thread CPU (ms) | longest busy stretch (ms) | fonts (ms) | "
          "stretch (ms) |")
    print("|---|---|---|---|---|")
    for name, runs in results.items():
        cells = [f"{statistics.median(r[key] for r in runs):.1f} "
                 f"({max(r[key] for r in runs):.1f})" for key in ("cpu", "longest", "fonts",
                                                                  "span")]
        print(f"| {name} | {' | '.join(cells)} |")


if __name__ == "__main__":
    main()
