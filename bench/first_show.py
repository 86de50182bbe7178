#!/usr/bin/env python3
"""What a window's first show costs the game's GUI thread, and how late a tick caught in it is.

Each round plays one game per build (under a virtual X server with openbox) to its first
end-of-run box, reads the box a second, and sends the key that dismisses it just before one of
the title window's 500 ms ticks falls due (--lead, 2 ms by default): that tick is then due
while the box's closing and the record window's first show hold the GUI thread, as one was in
the steered pace runs only now and then. Prints, per build, the lateness of that caught tick
(its median and the worst over the rounds), the stretch from the key to the record window's
first frame, and with perf (root; the default, --no-perf leaves it out, and perf's own cost
with it) the GUI thread's CPU sampled in that stretch (CLOCK_MONOTONIC, 20 kHz), its longest
busy stretch (1 ms slots with samples in a row) and the part spent in the font libraries
(fontconfig, FreeType). The same figures come first for the process's first box's opening,
from the handler's call that opens it to the box's first frame: its longest busy stretch is
how late a tick due then would be (the title's, now and then, falls due in it: its lateness
is listed). Builds run in turns, the same way; give the base with --against (a build whose
probe logs the box's first frame, "box shown").

The run ends at the first "×" that meets the star, which stays in its lane (about 5 s);
--steer SCRIPT plays the clicks of a scenario script instead, as bench/pace.py steers.

    bench/first_show.py --build build-release --against BASE_BUILD [--rounds 9] [--no-perf]
"""
import argparse
import collections
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pace  # noqa: E402

HZ = 20000
TITLE_TICK = "tick Form1.Timer1 "
TITLE_INTERVAL_NS = 500_000_000


class KeySender:
    """Return, sent through the X server's test extension on a connection opened beforehand:
    no program started at the moment it must arrive (xdotool's start-up varies by
    milliseconds)."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the X display {display}")
        self.code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(b"Return"))

    def press_return(self):
        self.xtest.XTestFakeKeyEvent(self.display, self.code, 1, 0)
        self.xtest.XTestFakeKeyEvent(self.display, self.code, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Tail:
    """The lines a growing log has gained since the last call."""

    def __init__(self, path):
        self.path, self.offset, self.partial = path, 0, ""

    def new_lines(self):
        try:
            with open(self.path) as log:
                log.seek(self.offset)
                text = log.read()
                self.offset = log.tell()
        except FileNotFoundError:
            return []
        lines = (self.partial + text).split("\n")
        self.partial = lines.pop()
        return lines


def sleep_until(at_ns):
    """Sleeps to 2 ms before `at_ns`, then spins: the key leaves within microseconds of it."""
    while pace.now_ns() < at_ns - 2_000_000:
        time.sleep(min(0.05, (at_ns - 2_000_000 - pace.now_ns()) / 1e9))
    while pace.now_ns() < at_ns:
        pass


def play_to_box(game, x_server, race, buttons, clicks, timeout=200):
    """Starts a run and plays `clicks` until the end-of-run box opens: its opening (ns)."""
    tail = Tail(game.log_path)
    x_server.xdotool("mousemove", *pace.centre(race, buttons["frmMain.btnstart"]), "click", "1")
    started = pace.now_ns()
    pending = list(clicks)
    while pace.now_ns() - started < timeout * 1e9:
        for line in tail.new_lines():
            if line.startswith("box open "):
                return int(line.split()[2])
        if game.process.poll() is not None:
            raise RuntimeError("the game ended before its end-of-run box")
        if pending and pace.now_ns() >= started + (pending[0][0] + 20) * 1_000_000:
            x_server.xdotool("mousemove", *pace.centre(race, buttons[pending.pop(0)[1]]),
                             "click", "1")
        time.sleep(0.01)
    raise RuntimeError(f"no end-of-run box within {timeout} s")


def title_dues(lines):
    return [int(line.split()[3]) for line in lines if line.startswith(TITLE_TICK)]


def first_show(build, folder, clicks, lead_ms, use_perf):
    """One round: the box dismissed `lead_ms` before a title tick is due. Returns the log's
    figures (ns) and, with perf, the GUI thread's samples from the key to the record window's
    first frame: [(seconds after the key, library)]."""
    x_server = pace.XServer()
    game = keys = perf = None
    try:
        game = pace.Probe([f"{build}/bench/veltora-paced"], x_server, f"{folder}/game.log",
                          env=dict(x_server.env, XDG_DATA_HOME=folder))
        race, buttons = pace.open_race(game, x_server)
        keys = KeySender(x_server.display)
        if use_perf:
            perf = subprocess.Popen(["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-F",
                                     str(HZ), "-t", str(game.process.pid), "-o",
                                     f"{folder}/perf.data"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(0.5)
        play_to_box(game, x_server, race, buttons, clicks)
        time.sleep(1.0)  # the player reads the box; the title's ticks go on inside it
        dues = title_dues(game.lines())
        if not dues:
            raise RuntimeError(f"{build}: no title tick in the log")
        # The title's ticks keep a 500 ms grid (nothing stalls the queue that long here).
        due = dues[-1]
        while due - pace.now_ns() < 200_000_000:
            due += TITLE_INTERVAL_NS
        sleep_until(due - int(lead_ms * 1e6))
        sent = pace.now_ns()
        keys.press_return()
        game.wait_for(r"frame frmkiroku ", timeout=10)
        time.sleep(1.2)  # the caught tick's line is written out with a later repaint
        if perf is not None:
            perf.send_signal(2)
            perf.wait(30)
    finally:
        if keys is not None:
            keys.close()
        if game is not None:
            game.stop()
        x_server.close()
    lines = game.lines()

    def at(prefix):
        found = [int(l.split()[2]) for l in lines if l.startswith(prefix)]
        if not found:
            raise RuntimeError(f"{build}: no '{prefix.strip()}' line in the log (an older probe?)")
        return found[0]

    closed, frame = at("box closed "), at("frame frmkiroku ")
    opened, shown = at("box open "), at("box shown ")
    caught = [l.split() for l in lines if l.startswith(TITLE_TICK)
              and abs(int(l.split()[3]) - due) < 1_000_000]
    if not caught:
        raise RuntimeError(f"{build}: the title tick due at {due} is not in the log")
    # A title tick that fell due while the box opened, as one does now and then.
    in_opening = [((due_at - opened) / 1e6, (start - due_at) / 1e6)
                  for due_at, start in ((int(l.split()[3]), int(l.split()[4])) for l in lines
                                        if l.startswith(TITLE_TICK))
                  if opened <= due_at <= shown]
    result = {"due": due, "sent": sent, "closed": closed, "frame": frame,
              "start": int(caught[0][4]), "opened": opened, "shown": shown,
              "opening_ticks": in_opening}
    samples = {"closing": [], "opening": []}
    if use_perf:
        script = subprocess.run(["perf", "script", "-i", f"{folder}/perf.data", "-F",
                                 "time,ip,dso"], capture_output=True, text=True).stdout
        for line in script.splitlines():
            stamp, _, dso = line.strip().partition(":")
            if not stamp:
                continue
            ns = float(stamp) * 1e9
            for name, (begin, end) in (("closing", (sent, frame)), ("opening", (opened, shown))):
                if begin <= ns <= end:
                    samples[name].append(((ns - begin) / 1e9, dso.strip()))
    return result, samples


def longest_busy(samples, span_ms):
    """The longest run of 1 ms slots with samples in a row (ms)."""
    slots = collections.Counter(int(at * 1000) for at, _ in samples)
    longest = run = 0
    for slot in range(int(span_ms) + 1):
        run = run + 1 if slots.get(slot) else 0
        longest = max(longest, run)
    return longest


def figures(result, samples, use_perf):
    span = (result["frame"] - result["sent"]) / 1e6
    opening = (result["shown"] - result["opened"]) / 1e6
    found = {"span": span,
             # Caught: due once the key was on its way (else it fired inside the box's loop
             # before), and before the record window's first frame.
             "caught": result["sent"] <= result["due"] <= result["frame"],
             "late": (result["start"] - result["due"]) / 1e6,
             "offset": (result["due"] - result["sent"]) / 1e6,
             "key": (result["closed"] - result["sent"]) / 1e6,
             "opening": opening, "opening_ticks": result["opening_ticks"]}
    if use_perf:
        def in_fonts(pool):
            return sum("fontconfig" in dso or "freetype" in dso for _, dso in pool) / HZ * 1000

        closing, opened = samples["closing"], samples["opening"]
        found.update({"cpu": len(closing) / HZ * 1000, "longest": longest_busy(closing, span),
                      "fonts": in_fonts(closing), "opening_cpu": len(opened) / HZ * 1000,
                      "opening_longest": longest_busy(opened, opening),
                      "opening_fonts": in_fonts(opened)})
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--against", help="the base build, measured in turns with this one")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--lead", type=float, default=2.0,
                        help="ms between the key that closes the box and the title tick's due")
    parser.add_argument("--steer", help="a scenario script whose clicks play each run")
    parser.add_argument("--perf", action=argparse.BooleanOptionalAction, default=True,
                        help="sample the GUI thread with perf (root)")
    args = parser.parse_args()
    if args.perf and (os.geteuid() != 0 or shutil.which("perf") is None):
        sys.exit("perf sampling needs root and perf (linux-perf): or --no-perf")
    clicks = pace.steering(args.steer) if args.steer else []
    builds = {"this": os.path.abspath(args.build)}
    if args.against:
        builds["base"] = os.path.abspath(args.against)
    results = {name: [] for name in builds}
    with tempfile.TemporaryDirectory(prefix="veltora-first-show-") as work:
        for index in range(args.rounds):
            for name, build in (builds.items() if index % 2 == 0 else reversed(builds.items())):
                folder = os.path.join(work, f"{name}-{index}")
                os.makedirs(folder)
                result = figures(*first_show(build, folder, clicks, args.lead, args.perf),
                                 args.perf)
                results[name].append(result)
                perf_text = (f", {result['cpu']:.1f} ms CPU, longest busy {result['longest']} "
                             f"ms, fonts {result['fonts']:.1f} ms" if args.perf else "")
                opening_perf = (f", {result['opening_cpu']:.1f} ms CPU, longest busy "
                                f"{result['opening_longest']} ms, fonts "
                                f"{result['opening_fonts']:.1f} ms" if args.perf else "")
                opening_ticks = "".join(f", a title tick due {due:.1f} ms in, {late:.2f} ms late"
                                        for due, late in result["opening_ticks"])
                print(f"round {index + 1}, {name}: box opening {result['opening']:.1f} ms"
                      f"{opening_perf}{opening_ticks}; "
                      f"title tick due {result['offset']:+.2f} ms "
                      f"after the key ({'caught' if result['caught'] else 'missed'}), "
                      f"late {result['late']:.2f} ms; key → closed {result['key']:.2f} ms; "
                      f"stretch {result['span']:.1f} ms{perf_text}", file=sys.stderr)
    print(f"the first end-of-run box's opening, its opening → its first frame: {args.rounds} "
          f"rounds per build{', perf sampling' if args.perf else ''}")
    keys = [("opening", "opening, median / max (ms)")]
    if args.perf:
        keys += [("opening_longest", "longest busy stretch, median / max (ms)"),
                 ("opening_cpu", "GUI thread CPU, median / max (ms)"),
                 ("opening_fonts", "fonts, median / max (ms)")]
    table(results, keys, lambda runs: (
        f"{sum(len(r['opening_ticks']) for r in runs)}: "
        + (", ".join(f"{late:.2f}" for r in runs for _, late in r["opening_ticks"]) or "-")),
        "title ticks due in it: late (ms)")
    print()
    print(f"its closing and the record window's first show, the key → the "
          f"window's first frame, a title tick due "
          f"{args.lead:g} ms after the key that closes the box: {args.rounds} rounds per build"
          f"{', perf sampling' if args.perf else ''}")
    keys = [("late", "caught tick's lateness p50 / max (ms)"),
            ("span", "stretch, median / max (ms)")]
    if args.perf:
        keys += [("cpu", "GUI thread CPU, median / max (ms)"),
                 ("longest", "longest busy stretch, median / max (ms)"),
                 ("fonts", "fonts, median / max (ms)")]
    table(results, keys, lambda runs: f"{sum(r['caught'] for r in runs)} of {len(runs)}",
          "ticks caught")


def table(results, keys, first_cell, first_title):
    """One row per build: `first_cell(runs)`, then each key's median / max. The caught tick's
    lateness pools only the rounds that caught it."""
    print(f"| build | {first_title} | {' | '.join(title for _, title in keys)} |")
    print(f"|---|---|{'---|' * len(keys)}")
    for name, runs in results.items():
        caught = [r for r in runs if r["caught"]]
        cells = [f"{statistics.median(r[key] for r in pool):.2f} / "
                 f"{max(r[key] for r in pool):.2f}" if pool else "-"
                 for key, pool in ((key, caught if key == "late" else runs) for key, _ in keys)]
        print(f"| {name} | {first_cell(runs)} | {' | '.join(cells)} |")

if __name__ == "__main__":
    main()
