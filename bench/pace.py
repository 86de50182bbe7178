#!/usr/bin/env python3
"""The game's pace as a player feels it, measured side by side with bare Qt programs.

Runs the release game under a virtual X server with a window manager, enters the centre-star
mode through the game's own buttons, rests the pointer over the race window and lets the road
run; the bare Qt board (bench/anchor_board.cpp) runs at the same time on a server of its own,
the pointer over its window, and a bare Qt loop woken by a timerfd (bench/anchor_wake.cpp)
shows how late this machine delivers a wake-up at all. All write their ticks through
VELTORA_PACE_LOG (see vcl/qt/pace_probe.h); how long the kernel keeps the game's GUI thread
waiting for a CPU is read beside, which tells a busy machine's late wake-ups from the game's.
Then start-up and peak memory at the title,
against the bare Qt title (bench/anchor_title.cpp), offscreen and under the X server. Prints
one table of medians; --runs 0 measures only start-up and memory.

    bench/pace.py --build build-release [--seconds 180] [--runs 3] [--startups 9]
"""
import argparse
import bisect
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")
PACE_MS = 50
TRIGGER_PRESSES = 8  # the game's trigger count is 7: the eighth "→" opens the mode


def now_ns():
    return time.monotonic_ns()  # CLOCK_MONOTONIC, as the probes read it


class XServer:
    """A virtual X server on a free display, with openbox managing its windows."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        deadline = time.time() + 10
        while time.time() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)
        time.sleep(0.2)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def window_origin(self, window_id):
        shell = self.xdotool("getwindowgeometry", "--shell", window_id)
        values = dict(line.split("=", 1) for line in shell.split())
        return int(values["X"]), int(values["Y"])

    def close(self):
        for process in (self.wm, self.server):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Probe:
    """A running program and its pace log, read as it grows."""

    def __init__(self, argv, env, log_path):
        self.log_path = log_path
        if os.path.exists(log_path):
            os.remove(log_path)  # a line of an earlier run must not be taken for this one's
        self.exec_ns = now_ns()
        self.process = subprocess.Popen(argv, env=dict(env, VELTORA_PACE_LOG=log_path),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.cpu = []  # (monotonic ns, CPU ticks)
        self.waits = []  # (monotonic ns, ns the GUI thread has waited for a CPU)
        self.sampling = False

    def lines(self):
        try:
            with open(self.log_path) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, pattern, timeout=15.0):
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in self.lines():
                if match := regex.match(line):
                    return match
            if self.process.poll() is not None:
                break
            time.sleep(0.01)
        raise RuntimeError(f"{self.process.args[0]}: no '{pattern}' in {self.log_path}")

    def cpu_ticks(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])  # utime, stime

    def run_queue_wait(self):
        # The main thread's: "<ns on a CPU> <ns waiting for one> <time slices>"
        with open(f"/proc/{self.process.pid}/schedstat") as schedstat:
            return int(schedstat.read().split()[1])

    def peak_memory(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        return 0

    def start_sampling(self):
        self.sampling = True

        def sample():
            while self.sampling and self.process.poll() is None:
                self.cpu.append((now_ns(), self.cpu_ticks()))
                self.waits.append((now_ns(), self.run_queue_wait()))
                time.sleep(0.25)

        self.sampler = threading.Thread(target=sample, daemon=True)
        self.sampler.start()

    def cpu_share(self, since_ns):
        samples = [s for s in self.cpu if s[0] >= since_ns]
        if len(samples) < 2:
            return float("nan")
        (t0, c0), (t1, c1) = samples[0], samples[-1]
        return (c1 - c0) / CLK_TCK / ((t1 - t0) / 1e9) * 100

    def stop(self):
        self.sampling = False
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def ticks(lines):
    """(name, interval ms, due, start, end, repainted) of every tick line; ns."""
    found = []
    for line in lines:
        if line.startswith("tick "):
            name, interval, *times = line.split()[1:]
            found.append((name, int(interval), *map(int, times)))
    return found


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p / 100 * len(ordered)))]


def pace_figures(tick_list, since_ns):
    """Lateness, repaint and regularity of the ticks at the 50 ms pace from `since_ns` on."""
    at_pace = [t for t in tick_list if t[1] == PACE_MS and t[3] >= since_ns]
    late = [(t[3] - t[2]) / 1e6 for t in at_pace]
    repaint = [(t[5] - t[3]) / 1e6 for t in at_pace if t[5] > 0]
    unseen = sum(1 for t in at_pace if t[5] < 0)
    # Lost: a gap of one and a half paces or more between a timer's ticks; bunched: half a
    # pace or less. The items' timer stops and starts with the obstacle cycle: not counted.
    lost = bunched = 0
    last = {}
    for name, interval, due, start, *_ in at_pace:
        if name.endswith(".Tmaru"):
            continue
        if name in last:
            gap = start - last[name]
            lost += gap >= 1.5 * interval * 1e6
            bunched += gap <= 0.5 * interval * 1e6
        last[name] = start
    return {
        "count": len(at_pace), "late50": percentile(late, 50), "late99": percentile(late, 99),
        "lateMax": max(late, default=float("nan")), "repaint50": percentile(repaint, 50),
        "repaint99": percentile(repaint, 99), "lost": lost, "bunched": bunched,
        "unseen": unseen,
    }


def kernel_figures(waits, tick_list, since_ns):
    """How many due instants at the pace began over 1 ms late, how many of them the kernel
    accounts for, and the latest tick of the instants it does not.

    While the game runs, its GUI thread's total time ready to run but kept waiting for a CPU
    is read every quarter of a second from /proc/PID/schedstat. The late instants between two
    readings are the kernel's when the thread waited at least 90 % of their lateness in all."""
    if len(waits) < 2:
        return {"lateInstants": float("nan"), "kernels": float("nan"), "ownMax": float("nan")}
    times = [w[0] for w in waits]
    windows = {}
    for tick in tick_list:
        if tick[1] == PACE_MS and tick[3] >= since_ns:
            at = bisect.bisect_left(times, tick[2])
            instant = windows.setdefault(at, {}).setdefault(tick[2], [])
            instant.append(tick)
    late_instants = kernels = 0
    own_max = 0.0
    for at, instants in windows.items():
        late = {due: min(t[3] for t in ticks) - due for due, ticks in instants.items()}
        late = {due: ns for due, ns in late.items() if ns > 1_000_000}
        waited = (waits[at][1] - waits[at - 1][1]) if 0 < at < len(waits) else 0
        held = bool(late) and waited >= 0.9 * sum(late.values())
        late_instants += len(late)
        kernels += len(late) if held else 0
        for due, ticks in instants.items():
            if not (held and due in late):
                own_max = max(own_max, (max(t[3] for t in ticks) - due) / 1e6)
    return {"lateInstants": late_instants, "kernels": kernels, "ownMax": own_max}


def buttons_of(probe):
    """Where each button is in its window: {"Form.Button": (x, y, width, height)}."""
    buttons = {}
    for line in probe.lines():
        if line.startswith("button "):
            name, *box = line.split()[1:]
            buttons[name] = tuple(map(int, box))
    return buttons


def click(x_server, origin, button):
    x, y, w, h = button
    # No --sync: it waits for a motion, and there is none when the pointer is already there.
    x_server.xdotool("mousemove", origin[0] + x + w // 2, origin[1] + y + h // 2)
    time.sleep(0.05)
    x_server.xdotool("click", "1")
    time.sleep(0.1)


def pace_run(build, seconds, workdir, index):
    game_x, anchor_x = XServer(), XServer()
    try:
        game = Probe([f"{build}/app/veltora"], game_x.env, f"{workdir}/game-{index}.log")
        anchor = Probe([f"{build}/bench/veltora-anchor_board"], anchor_x.env,
                       f"{workdir}/board-{index}.log")
        wake = Probe([f"{build}/bench/veltora-anchor_wake"], anchor_x.env,
                     f"{workdir}/wake-{index}.log")
        game.wait_for(r"frame Form1 ")
        anchor_window = int(anchor.wait_for(r"window anchor (\d+)")[1])
        anchor.wait_for(r"frame anchor ")
        time.sleep(0.3)
        title_window = int(game.wait_for(r"window Form1 (\d+)")[1])
        click(game_x, game_x.window_origin(title_window), buttons_of(game)["Form1.Button1"])
        race_window = int(game.wait_for(r"window frmMain (\d+)")[1])
        game.wait_for(r"frame frmMain ")
        time.sleep(0.3)
        # A window's buttons are logged once its widgets are made, at its first show.
        buttons = buttons_of(game)
        race = game_x.window_origin(race_window)
        click(game_x, race, buttons["frmMain.btnstart"])
        for _ in range(TRIGGER_PRESSES):
            click(game_x, race, buttons["frmMain.Button2"])
        # The pointer rests over the road, where a player's hand leaves it.
        game_x.xdotool("mousemove", race[0] + 200, race[1] + 200)
        anchor_origin = anchor_x.window_origin(anchor_window)
        anchor_x.xdotool("mousemove", anchor_origin[0] + 200, anchor_origin[1] + 200)
        started = now_ns()
        game.start_sampling()
        anchor.start_sampling()
        while now_ns() - started < seconds * 1e9:
            if game.process.poll() is not None or anchor.process.poll() is not None:
                raise RuntimeError("a program ended during the run")
            time.sleep(0.5)
        game.stop()
        anchor.stop()
        wake.stop()
        game_ticks = ticks(game.lines())
        distance_ticks = [t[3] for t in game_ticks if t[0] == "frmMain.Tsukoa"]
        if not distance_ticks or now_ns() - distance_ticks[-1] > 2e9:
            raise RuntimeError("the run did not last: the centre-star mode was not reached")
        at_pace = [t[3] for t in game_ticks if t[0] == "frmMain.Tmiti" and t[1] == PACE_MS]
        if not at_pace:
            raise RuntimeError("the road never reached the 50 ms pace: run longer (>= 110 s)")
        since = at_pace[0]
        figures = pace_figures(game_ticks, since)
        figures.update(kernel_figures(game.waits, game_ticks, since))
        figures["cpu"] = game.cpu_share(since)
        board = pace_figures(ticks(anchor.lines()), since)
        board["cpu"] = anchor.cpu_share(since)
        floor = pace_figures(ticks(wake.lines()), since)
        for key in ("late50", "late99", "lateMax"):
            board["wake_" + key] = floor[key]
        figures["paceSeconds"] = (game_ticks[-1][3] - since) / 1e9
        return figures, board
    finally:
        for probe in ("game", "anchor", "wake"):
            if probe in locals():
                locals()[probe].stop()
        game_x.close()
        anchor_x.close()


def startup_run(argv, env, log_path, frame_pattern):
    """exec → end of the first frame (ms), and the peak memory a moment later (bytes)."""
    probe = Probe(argv, env, log_path)
    try:
        frame = int(probe.wait_for(frame_pattern + r" (\d+)")[1])
        time.sleep(1.0)
        return (frame - probe.exec_ns) / 1e6, probe.peak_memory()
    finally:
        probe.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-release", help="a Release build folder")
    parser.add_argument("--seconds", type=float, default=180, help="length of each race run")
    parser.add_argument("--runs", type=int, default=3, help="race runs (medians over them)")
    parser.add_argument("--startups", type=int, default=9, help="start-ups of each program")
    parser.add_argument("--keep", help="keep the logs in this folder")
    args = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/debian-packages.txt lists its package)")
    build = os.path.abspath(args.build)
    workdir = args.keep or tempfile.mkdtemp(prefix="veltora-pace-")
    os.makedirs(workdir, exist_ok=True)

    game_runs, board_runs = [], []
    for index in range(args.runs):
        game, board = pace_run(build, args.seconds, workdir, index)
        game_runs.append(game)
        board_runs.append(board)
        print(f"run {index + 1}: {game['count']} ticks at 50 ms over {game['paceSeconds']:.0f} s,"
              f" late p50 {game['late50']:.3f} ms, CPU {game['cpu']:.2f} % "
              f"(board {board['cpu']:.2f} %)", file=sys.stderr)

    starts = {"game": {"offscreen": [], "xvfb": []}, "title": {"offscreen": [], "xvfb": []}}
    memory = {"game": [], "title": []}
    offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    x_server = XServer()
    try:
        for index in range(args.startups):
            for kind, argv, pattern in (
                    ("game", [f"{build}/app/veltora"], "frame Form1"),
                    ("title", [f"{build}/bench/veltora-anchor_title"], "frame anchor")):
                for place, env in (("offscreen", offscreen), ("xvfb", x_server.env)):
                    ms, peak = startup_run(
                        argv, env, f"{workdir}/start-{kind}-{place}-{index}.log", pattern)
                    starts[kind][place].append(ms)
                    if place == "xvfb":
                        memory[kind].append(peak)
    finally:
        x_server.close()
    if not args.keep:
        shutil.rmtree(workdir)

    start = {k: {p: statistics.median(v) for p, v in places.items()} for k, places in
             starts.items()}
    peak = {k: statistics.median(v) / 2**20 for k, v in memory.items()}
    print(f"\npace: {args.runs} runs of {args.seconds:.0f} s, medians over the runs "
          f"(ticks at 50 ms from the first 50 ms tick of the lane marks on)")
    print("| figure | game | bare Qt anchor, same run | game / anchor |")
    print("|---|---|---|---|")
    if game_runs:
        print_pace(game_runs, board_runs)
    print(f"| exec → title's first frame, offscreen / Xvfb (ms, {args.startups} starts) | "
          f"{start['game']['offscreen']:.1f} / {start['game']['xvfb']:.1f} | "
          f"{start['title']['offscreen']:.1f} / {start['title']['xvfb']:.1f} | "
          f"{start['game']['offscreen'] / start['title']['offscreen']:.2f} / "
          f"{start['game']['xvfb'] / start['title']['xvfb']:.2f} |")
    print(f"| peak memory at the title, Xvfb (MiB) | {peak['game']:.1f} | {peak['title']:.1f} | "
          f"{peak['game'] / peak['title']:.2f} |")


def print_pace(game_runs, board_runs):
    def med(runs, key):
        return statistics.median(run[key] for run in runs)

    def triple(runs, keys):
        return " / ".join(f"{med(runs, k):.3f}" for k in keys)

    late = ("late50", "late99", "lateMax")
    cpu_game, cpu_board = med(game_runs, "cpu"), med(board_runs, "cpu")
    print(f"| tick lateness p50 / p99 / max, 50 ms pace (ms) | {triple(game_runs, late)} | "
          f"{triple(board_runs, late)} | |")
    print(f"| the same, a bare Qt loop woken by a timerfd, nothing else (the machine's floor) | "
          f"| {triple(board_runs, tuple('wake_' + k for k in late))} | |")
    print(f"| instants over 1 ms late / of them, the GUI thread ready but waiting for a CPU "
          f"≥ 90 % of it (sums over runs) | {sum(r['lateInstants'] for r in game_runs)} / "
          f"{sum(r['kernels'] for r in game_runs)} | | |")
    print(f"| tick lateness max of the instants the kernel's wait does not account for (ms) | "
          f"{med(game_runs, 'ownMax'):.3f} | | |")
    print(f"| lost / bunched ticks (sum over runs) | "
          f"{sum(r['lost'] for r in game_runs)} / {sum(r['bunched'] for r in game_runs)} | "
          f"{sum(r['lost'] for r in board_runs)} / {sum(r['bunched'] for r in board_runs)} | |")
    print(f"| tick delivered → end of its repaint p50 / p99 (ms) | "
          f"{triple(game_runs, ('repaint50', 'repaint99'))} | "
          f"{triple(board_runs, ('repaint50', 'repaint99'))} | |")
    print(f"| CPU at 50 ms pace, pointer over the window (% of a core) | {cpu_game:.2f} | "
          f"{cpu_board:.2f} | {cpu_game / cpu_board:.2f} |")


if __name__ == "__main__":
    main()
