#!/usr/bin/env python3
"""The game's pace as a player feels it, measured side by side with bare Qt programs.

Runs the release game's measuring build (bench/veltora-paced: the game with the pace probe of
bench/pace_probe.h) under virtual X servers with a window manager, twice at the same time: once
entering the centre-star mode through the game's own buttons, the pointer resting over the race
window while the road runs; once steered by a scenario script's clicks in real time (catches, a
growing star, the end-of-run box, the record screen and a new run, over and over). The bare Qt
board (bench/anchor_board.cpp) runs beside them on a server of its own, and a bare Qt loop woken
by a timerfd (bench/anchor_wake.cpp) shows how late this machine delivers a wake-up at all. All
write their ticks through VELTORA_PACE_LOG; how long the kernel keeps the game's GUI thread
waiting for a CPU is read beside, which tells a busy machine's late wake-ups from the game's,
and so is the CPU of every program's X server. Then start-up and peak memory at the title,
against the bare Qt title (bench/anchor_title.cpp), offscreen and under the X server. Prints
one table: lateness percentiles over every tick of every run pooled, the worst tick seen, CPU
as medians over the runs; --runs 0 measures only start-up and memory.

The game records as shipped, each copy into a games folder of its own in the work folder
(XDG_DATA_HOME); --recorder both runs every copy twice over, recording and not (veltora-paced
--no-recorder), all in the same runs beside the same anchors, and prints a table for each and
the recorder's cost, on against off.

    bench/pace.py --build build-release [--seconds 180] [--runs 3] [--startups 9]
                  [--recorder on|off|both] [--against BASE_BUILD] [--trace]

--against runs a second build's game (the base) the same way beside this one's, in the same
runs beside the same anchors, and prints a table for each and one of this build against it.

--trace (root, perf) records the scheduler on the tool's CPUs during each run and splits every
instant's lateness into the machine's part (a timer's wake-up that came late, a wait for a CPU)
and the program's own.

A build without bench/veltora-paced (one from before the probe left the game) is measured
through its app/veltora, which then carries the probe itself.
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
PACE_MS = 50
TRIGGER_PRESSES = 8  # the game's trigger count is 7: the eighth "→" opens the mode
# Just inside the top left corner of the anchor board's square in row 2, column 4
# (bench/anchor_board.cpp: 45 x 20 pixels at 10 + column * 48, 10 + row * 88).
ANCHOR_POINTER = (10 + 4 * 48 + 3, 10 + 2 * 88 + 1)
HERE = os.path.dirname(os.path.abspath(__file__))
STEERING = os.path.join(HERE, "..", "tests", "forms", "scripts", "long_game.txt")


def now_ns():
    return time.monotonic_ns()  # CLOCK_MONOTONIC, as the probes read it


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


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
    """A running program and its pace log, read as it grows; while sampling, its CPU and that
    of its X server, and how long its GUI thread waited for a CPU."""

    def __init__(self, argv, x_server, log_path, env=None):
        self.log_path = log_path
        if os.path.exists(log_path):
            os.remove(log_path)  # a line of an earlier run must not be taken for this one's
        self.x_server = x_server
        self.exec_ns = now_ns()
        env = env if env is not None else x_server.env
        self.process = subprocess.Popen(argv, env=dict(env, VELTORA_PACE_LOG=log_path),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.cpu = []  # (monotonic ns, CPU ticks of the program, CPU ticks of its X server)
        self.waits = []  # (monotonic ns, ns the GUI thread has waited for a CPU)
        self.sampling = False

    def lines(self):
        try:
            with open(self.log_path) as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, pattern, timeout=15.0, after=0):
        """The first match of `pattern` among the log's lines from line `after` on."""
        regex = re.compile(pattern)
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in self.lines()[after:]:
                if match := regex.match(line):
                    return match
            if self.process.poll() is not None:
                break
            time.sleep(0.01)
        raise RuntimeError(f"{self.process.args[0]}: no '{pattern}' in {self.log_path}")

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
        server = self.x_server.server.pid if self.x_server is not None else None

        def sample():
            while self.sampling and self.process.poll() is None:
                at = now_ns()
                self.cpu.append((at, cpu_ticks(self.process.pid),
                                 cpu_ticks(server) if server else 0))
                self.waits.append((at, self.run_queue_wait()))
                time.sleep(0.25)

        self.sampler = threading.Thread(target=sample, daemon=True)
        self.sampler.start()

    def cpu_share(self, since_ns):
        """% of a core used by the program and by its X server from `since_ns` on."""
        samples = [s for s in self.cpu if s[0] >= since_ns]
        if len(samples) < 2:
            return float("nan"), float("nan")
        first, last = samples[0], samples[-1]
        seconds = (last[0] - first[0]) / 1e9
        return tuple((last[i] - first[i]) / CLK_TCK / seconds * 100 for i in (1, 2))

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


def boxes(lines):
    """(opened, closed) of every message box a log names; ns."""
    opened = [int(line.split()[2]) for line in lines if line.startswith("box open ")]
    closed = [int(line.split()[2]) for line in lines if line.startswith("box closed ")]
    return list(zip(opened, closed))


def pace_samples(tick_list, since_ns, interval=PACE_MS, held=()):
    """The raw figures of the ticks from `since_ns` on, at `interval` (any, if None): every
    tick's lateness and its delivery → end of repaint (ms), and the counts of lost, bunched
    and unseen ticks. Pooled over runs by the table. A tick whose handler held a message box
    open (`held`: the boxes' times) has no repaint time: the player was reading the box."""
    chosen = [t for t in tick_list if (interval is None or t[1] == interval) and t[3] >= since_ns]
    late = [(t[3] - t[2]) / 1e6 for t in chosen]
    # A handler end of 0: an earlier probe lost it to a tick inside the box's loop.
    repaint = [(t[5] - t[3]) / 1e6 for t in chosen if t[5] > 0 and t[4] > 0 and
               not any(t[3] <= opened and closed <= t[4] for opened, closed in held)]
    unseen = sum(1 for t in chosen if t[5] < 0)
    # Lost: a gap of one and a half intervals or more between a timer's ticks; bunched: half
    # an interval or less. The items' timer stops and starts with the obstacle cycle: not
    # counted; nor are the gaps around a change of the interval.
    lost = bunched = 0
    last = {}
    for name, tick_interval, due, start, *_ in chosen:
        if name.endswith(".Tmaru"):
            continue
        if name in last and last[name][1] == tick_interval:
            gap = start - last[name][0]
            lost += gap >= 1.5 * tick_interval * 1e6
            bunched += gap <= 0.5 * tick_interval * 1e6
        last[name] = (start, tick_interval)
    return {"count": len(chosen), "late": late, "repaint": repaint, "lost": lost,
            "bunched": bunched, "unseen": unseen}


def kernel_figures(waits, tick_list, since_ns, interval=PACE_MS):
    """How many ticks began over 1 ms late (every tick of an instant counted: the second
    handler of an instant waits for the first), how many of them the kernel accounts for, and
    the latest tick of the instants it does not.

    While the game runs, its GUI thread's total time ready to run but kept waiting for a CPU
    is read every quarter of a second from /proc/PID/schedstat. The late ticks between two
    readings are the kernel's when the thread waited at least 90 % of the lateness of the
    late instants there (each instant's latest tick) in all."""
    if len(waits) < 2:
        return {"lateTicks": float("nan"), "kernels": float("nan"), "ownMax": float("nan")}
    times = [w[0] for w in waits]
    windows = {}
    for tick in tick_list:
        if (interval is None or tick[1] == interval) and tick[3] >= since_ns:
            at = bisect.bisect_left(times, tick[2])
            windows.setdefault(at, {}).setdefault(tick[2], []).append(tick)
    late_ticks = kernels = 0
    own_max = 0.0
    for at, instants in windows.items():
        late = {due: [t[3] - due for t in group if t[3] - due > 1_000_000]
                for due, group in instants.items()}
        late = {due: ns for due, ns in late.items() if ns}
        waited = (waits[at][1] - waits[at - 1][1]) if 0 < at < len(waits) else 0
        held = bool(late) and waited >= 0.9 * sum(max(ns) for ns in late.values())
        count = sum(len(ns) for ns in late.values())
        late_ticks += count
        kernels += count if held else 0
        for due, group in instants.items():
            if not (held and due in late):
                own_max = max(own_max, (max(t[3] for t in group) - due) / 1e6)
    return {"lateTicks": late_ticks, "kernels": kernels, "ownMax": own_max}


# What perf records of the scheduler, and how one line of its script reads.
SCHED_EVENTS = ("sched:sched_switch", "sched:sched_wakeup", "timer:hrtimer_start",
                "timer:hrtimer_expire_entry")
TRACE_LINE = re.compile(r"\s*\[(\d+)\]\s+(\d+)\.(\d+):\s+(\S+):\s*(.*)")
TIMER_WAKERS = ("function=hrtimer_wakeup", "function=timerfd_tmrproc")
# A wake-up follows the expiry of the timer that caused it by at most this long (the expiry may
# be on another CPU than the wake-up, which is logged on the woken thread's).
TIMER_WAKE_NS = 100_000
# The scheduler's periodic tick, which runs on a CPU while a thread runs there. One that comes
# later than this after its period's boundary tells that the CPU ran nothing for that long: a
# virtual machine's host had taken it away (on cores 5-8 here, nine ticks in ten come within
# 0.1 ms of the boundary).
SCHEDULER_TICKS = ("function=tick_nohz_handler", "function=tick_sched_timer")
TICK_LAG_NS = 300_000


class SchedTrace:
    """The scheduler's switches and wake-ups and the timers' expiries on this process's CPUs,
    recorded by perf while a run goes on (--trace), on the monotonic clock as the probes read
    it. Tells in each late tick the machine's part (a timer's wake-up that came late, a wait
    for a CPU, a CPU its host took away) from the program's own."""

    def __init__(self, path):
        self.path = path
        cpus = ",".join(map(str, sorted(os.sched_getaffinity(0))))
        events = [arg for event in SCHED_EVENTS for arg in ("-e", event)]
        self.process = subprocess.Popen(
            ["perf", "record", "-q", "-k", "CLOCK_MONOTONIC", "-C", cpus, *events, "-o", path],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            self.process.wait(60)

    def threads(self, tids):
        """{tid: ThreadTrace} of the threads `tids`, from the recording."""
        script = subprocess.run(["perf", "script", "-i", self.path, "-F", "cpu,time,event,trace",
                                 "--ns"], capture_output=True, text=True, check=True).stdout
        return parse_sched(script.splitlines(), tids)


class ThreadTrace:
    """One thread's time away from its work, in gaps (from, to, machine's): asleep until one of
    its own timers woke it (the machine's from the instant the timer was armed for), asleep
    until something else did (the program's: its other threads, the X server), ready and
    waiting for a CPU (the machine's), or on a CPU that its host had taken away (the
    machine's, as far as the scheduler's late tick there shows it)."""

    def __init__(self):
        self.gaps = []  # (from ns, to ns, True when the machine's)
        self.first = self.last = None

    def machine_part(self, due, start):
        """How much of a tick's lateness (due → start, ns) the machine's gaps cover."""
        return sum(max(0, min(to, start) - max(since, due))
                   for since, to, machine in self.gaps if machine and to > due and since < start)


def parse_sched(lines, tids):
    """ThreadTraces of `tids` from perf script lines (-F cpu,time,event,trace --ns).

    A thread's own timers (its timerfd, its sleeps) are told by their kernel addresses: those
    whose expiries are mostly followed within TIMER_WAKE_NS by that thread's wake-up. A sleep
    that one of them ended is the program's up to the instant the program armed that timer for
    (a Qt timer's, rounded to the millisecond), the machine's after it; when the arming is not
    in the trace, the machine's after the tick's due instant."""
    tids = set(tids)
    events = []  # (ns, event, text, cpu)
    for line in lines:
        match = TRACE_LINE.match(line)
        if match:
            cpu, seconds, fraction, event, rest = match.groups()
            events.append((int(seconds) * 1_000_000_000 + int(fraction.ljust(9, "0")[:9]),
                           event, rest, int(cpu)))
    events.sort(key=lambda e: e[0])
    stalls = cpu_stalls(events)
    expiries = []  # (ns, timer address) of sleepers' timers
    wakes = []  # (ns, tid, addresses of the timers that expired just before)
    armed = {}  # timer address: [(ns of the arming, the instant armed for)]
    for ns, event, rest, _ in events:
        if event == "timer:hrtimer_start" and any(w in rest for w in TIMER_WAKERS):
            armed.setdefault(rest.split()[0], []).append(
                (ns, int(re.search(r"softexpires=(\d+)", rest)[1])))
        elif event == "timer:hrtimer_expire_entry" and any(w in rest for w in TIMER_WAKERS):
            expiries.append((ns, rest.split()[0]))
        elif event == "sched:sched_wakeup":
            tid = int(re.search(r" pid=(\d+)", rest)[1])
            if tid in tids:
                lo = bisect.bisect_left(expiries, (ns - TIMER_WAKE_NS,))
                wakes.append((ns, tid, {address for _, address in expiries[lo:]}))
    fired = {}
    for _, address in expiries:
        fired[address] = fired.get(address, 0) + 1
    followed = {}
    for _, tid, addresses in wakes:
        for address in addresses:
            followed[tid, address] = followed.get((tid, address), 0) + 1
    timers_of = {}  # tid: [(ns, address) of each expiry of one of its own timers]
    for (tid, address), count in followed.items():
        if count >= 5 and 2 * count >= fired[address]:
            timers_of.setdefault(tid, []).extend(e for e in expiries if e[1] == address)
    for times in timers_of.values():
        times.sort()

    def sleep_gaps(tid, since, until):
        # One of the thread's timers expired while it slept: the wake-up that followed is
        # that timer's, however long the wake-up took to reach the thread's CPU.
        times = timers_of.get(tid, [])
        at = bisect.bisect_right(times, (since, "~"))
        if at == len(times) or times[at][0] > until:
            return [(since, until, False)]
        expired, address = times[at]
        arms = armed.get(address, [])
        last = bisect.bisect_right(arms, (expired, float("inf"))) - 1
        if last < 0:
            return [(since, until, True)]
        turn = min(max(since, arms[last][1]), until)
        return [(since, turn, False), (turn, until, True)]

    traces = {tid: ThreadTrace() for tid in tids}
    out = {}  # tid: (ns it left the CPU, still ready to run)
    woken = {}  # tid: ns of its last wake-up
    running = {}  # tid: (ns it came on a CPU, the CPU)
    for ns, event, rest, cpu in events:
        if event == "sched:sched_wakeup":
            tid = int(re.search(r" pid=(\d+)", rest)[1])
            if tid in tids:
                woken[tid] = ns
        elif event == "sched:sched_switch":
            fields = dict(re.findall(r"(\w+)=(\S+)", rest))
            prev, following = int(fields["prev_pid"]), int(fields["next_pid"])
            if prev in tids:
                out[prev] = (ns, fields["prev_state"].startswith("R"))
                woken.pop(prev, None)
                if prev in running:
                    since, on = running.pop(prev)
                    traces[prev].gaps += [(max(since, stall_from), min(ns, stall_to), True)
                                          for stall_from, stall_to in stalls.get(on, [])
                                          if stall_to > since and stall_from < ns]
            if following in tids:
                running[following] = (ns, cpu)
            if following in tids and following in out:
                since, ready = out.pop(following)
                gaps = traces[following].gaps
                if ready:
                    gaps.append((since, ns, True))
                elif following in woken:
                    at = woken.pop(following)
                    gaps += sleep_gaps(following, since, at)
                    gaps.append((at, ns, True))
    for trace in traces.values():
        if events:
            trace.first, trace.last = events[0][0], events[-1][0]
    return traces


def cpu_stalls(events):
    """{cpu: [(from, to)]}: where a CPU's scheduler tick came late, from its period's boundary
    to the tick. The period and the boundaries' phase are the ticks' own, read from the trace."""
    ticks = [(ns, cpu) for ns, event, rest, cpu in events
             if event == "timer:hrtimer_expire_entry" and any(t in rest for t in SCHEDULER_TICKS)]
    last, periods = {}, {}
    for ns, cpu in ticks:
        if cpu in last and ns - last[cpu] < 50_000_000:
            step = round((ns - last[cpu]) / 100_000)  # in 0.1 ms
            periods[step] = periods.get(step, 0) + 1
        last[cpu] = ns
    if not periods:
        return {}
    period = max(periods, key=periods.get) * 100_000
    phases = {}
    for ns, _ in ticks:
        phases[ns % period // 50_000] = phases.get(ns % period // 50_000, 0) + 1
    phase = max(phases, key=phases.get) * 50_000
    stalls = {}
    for ns, cpu in ticks:
        lag = (ns - phase) % period
        if lag > TICK_LAG_NS:
            stalls.setdefault(cpu, []).append((ns - lag, ns))
    return stalls


def own_lateness(trace, tick_list, since_ns, interval=PACE_MS):
    """Each instant's lateness (its last tick's, ms) with the machine's part taken off, over
    the instants the trace covers: [(lateness, own)]."""
    instants = {}
    for tick in tick_list:
        if (interval is None or tick[1] == interval) and tick[3] >= since_ns:
            instants[tick[2]] = max(instants.get(tick[2], 0), tick[3])
    return [((start - due) / 1e6, (start - due - trace.machine_part(due, start)) / 1e6)
            for due, start in sorted(instants.items())
            if trace.first is not None and trace.first < due and start < trace.last]


def buttons_of(probe):
    """Where each button is in its window: {"Form.Button": (x, y, width, height)}."""
    buttons = {}
    for line in probe.lines():
        if line.startswith("button "):
            name, *box = line.split()[1:]
            buttons[name] = tuple(map(int, box))
    return buttons


def centre(origin, button):
    x, y, w, h = button
    return origin[0] + x + w // 2, origin[1] + y + h // 2


def click(x_server, origin, button):
    # No --sync: it waits for a motion, and there is none when the pointer is already there.
    x_server.xdotool("mousemove", *centre(origin, button))
    time.sleep(0.05)
    x_server.xdotool("click", "1")
    time.sleep(0.1)


def open_race(game, x_server):
    """From the title to the race window: its origin and buttons."""
    game.wait_for(r"frame Form1 ")
    time.sleep(0.3)
    title_window = int(game.wait_for(r"window Form1 (\d+)")[1])
    click(x_server, x_server.window_origin(title_window), buttons_of(game)["Form1.Button1"])
    race_window = int(game.wait_for(r"window frmMain (\d+)")[1])
    game.wait_for(r"frame frmMain ")
    time.sleep(0.3)
    # A window's buttons are logged once its widgets are made, at its first show.
    return x_server.window_origin(race_window), buttons_of(game)


def steering(script):
    """The clicks of a scenario script after its first start: (ms after the start, button)."""
    at, clicks, started = 0, [], False
    with open(script, encoding="utf-8") as lines:
        for line in lines:
            word, *rest = line.split()
            if word == "wait" and started:
                at += int(rest[0])
            elif word == "click" and rest[0] == "frmMain.btnstart":
                started = True
            elif word == "click" and started and rest[0].startswith("frmMain.Button"):
                clicks.append((at, rest[0]))
    return clicks


class LogTail:
    """What the steering needs of a growing log, read from where it last stopped: when the
    last distance tick began, and how often the record screen has been shown."""

    def __init__(self, path):
        self.path, self.offset, self.partial = path, 0, ""
        self.last_distance_tick = 0
        self.records_shown = 0

    def read(self):
        with open(self.path) as log:
            log.seek(self.offset)
            text = log.read()
            self.offset = log.tell()
        lines = (self.partial + text).split("\n")
        self.partial = lines.pop()
        for line in lines:
            if line.startswith("tick frmMain.Tsukoa "):
                self.last_distance_tick = int(line.split()[4])
            elif line.startswith("window frmkiroku "):
                self.records_shown += 1
        return self


class Steering(threading.Thread):
    """Plays the game as the script's clicks say, in real time, from a start of a run to the
    end-of-run box; reads the box a second, dismisses it, looks at the record screen, goes back
    and starts again, until `until_ns`. Each click is aimed 20 ms after its instant in the
    script, after the ticks due then. The run is over when its distance ticks stop (they run
    every 100 ms while it goes on); the box is closed when the record screen shows, which it
    does next: so any build's probe will do, with or without lines for the box."""

    def __init__(self, game, x_server, race, buttons, clicks, until_ns):
        super().__init__(daemon=True)
        self.game, self.x_server, self.race, self.buttons = game, x_server, race, buttons
        self.clicks, self.until_ns = clicks, until_ns
        self.runs = []  # seconds from each start to its end
        self.error = None
        self.log = LogTail(game.log_path)

    def press(self, x, y):
        self.x_server.xdotool("mousemove", x, y, "click", "1")

    def run(self):
        try:
            self.play()
        except Exception as error:  # reported by the run, not lost in the thread
            self.error = error

    def ended(self, started):
        # The log is written out four times a second: a second and a half without a distance
        # tick is a run stopped.
        last = self.log.read().last_distance_tick
        return last > started and now_ns() - last > 1.5e9

    def play(self):
        start = centre(self.race, self.buttons["frmMain.btnstart"])
        while now_ns() < self.until_ns:
            self.press(*start)
            started = now_ns()
            for at, button in self.clicks:
                target = started + (at + 20) * 1_000_000
                while now_ns() < target:
                    time.sleep(min(0.005, max(0, target - now_ns()) / 1e9))
                if now_ns() > self.until_ns or self.ended(started):
                    break
                self.press(*centre(self.race, self.buttons[button]))
            while not self.ended(started):
                if now_ns() > self.until_ns:
                    return
                time.sleep(0.1)
            self.runs.append((self.log.last_distance_tick - started) / 1e9)
            records = self.log.records_shown
            while self.log.read().records_shown == records:
                if now_ns() > self.until_ns + 10e9:
                    raise RuntimeError("steered: the end-of-run box does not close")
                self.x_server.xdotool("key", "Return")
                time.sleep(0.5)
            record = int(self.game.wait_for(r"window frmkiroku (\d+)")[1])
            time.sleep(1.0)
            back = buttons_of(self.game)["frmkiroku.btnmodoru"]
            self.press(*centre(self.x_server.window_origin(record), back))
            time.sleep(0.5)


def data_home(workdir, name):
    """A games folder of its own for one program (XDG_DATA_HOME), inside the work folder: the
    recorder keeps nothing in the home folder, and each copy's recordings can be looked at."""
    folder = os.path.join(workdir, f"data-{name}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def recordings(folder):
    games = os.path.join(folder, "veltora", "games")
    return [name for name in os.listdir(games) if name.endswith(".game")] \
        if os.path.isdir(games) else []


def pace_run(build, game_programs, seconds, workdir, index, clicks, trace=False):
    """One run: for each variant of the game (`game_programs`: {name: argv}), a copy in the
    centre-star mode and a steered one, each on an X server of its own, all at the same time
    beside the anchors. Returns ({name: (centre star figures, steered figures)}, anchor's).
    With `trace`, perf records the scheduler meanwhile, and each figures' "parts" holds every
    instant's (lateness, lateness less the machine's part) in ms."""
    anchor_x = XServer()
    x_servers, games, steereds, homes = [anchor_x], {}, {}, {}
    sched = None
    try:
        for name, argv in game_programs.items():
            for kind, started in (("game", games), ("steered", steereds)):
                x_server = XServer()
                x_servers.append(x_server)
                home = data_home(workdir, f"{kind}-{name}-{index}")
                homes[kind, name] = home
                started[name] = Probe(argv, x_server, f"{workdir}/{kind}-{name}-{index}.log",
                                      env=dict(x_server.env, XDG_DATA_HOME=home))
        anchor = Probe([f"{build}/bench/veltora-anchor_board"], anchor_x,
                       f"{workdir}/board-{index}.log")
        wake = Probe([f"{build}/bench/veltora-anchor_wake"], None,
                     f"{workdir}/wake-{index}.log", env=anchor_x.env)
        anchor_window = int(anchor.wait_for(r"window anchor (\d+)")[1])
        anchor.wait_for(r"frame anchor ")
        for game in games.values():
            race, buttons = open_race(game, game.x_server)
            click(game.x_server, race, buttons["frmMain.btnstart"])
            for _ in range(TRIGGER_PRESSES):
                click(game.x_server, race, buttons["frmMain.Button2"])
            # The pointer rests over the road, where a player's hand leaves it.
            game.x_server.xdotool("mousemove", race[0] + 200, race[1] + 200)
        anchor_origin = anchor_x.window_origin(anchor_window)
        # The anchor's pointer rests on one of its squares, as the game's rests on the road's
        # lane marks: a virtual X server draws the pointer itself, and redraws it whenever
        # what lies under it is repainted (the game's server spent 21 of its 257 perf samples
        # at pace on that; the anchor's, its pointer in the gap between two squares, none).
        anchor_x.xdotool("mousemove", anchor_origin[0] + ANCHOR_POINTER[0],
                         anchor_origin[1] + ANCHOR_POINTER[1])
        started = now_ns()
        steering_threads, steered_since = {}, {}
        for name, steered in steereds.items():
            steered_race, steered_buttons = open_race(steered, steered.x_server)
            steering_threads[name] = Steering(steered, steered.x_server, steered_race,
                                              steered_buttons, clicks, started + seconds * 1e9)
        for name, thread in steering_threads.items():
            steered_since[name] = now_ns()
            thread.start()
        probes = [*games.values(), *steereds.values(), anchor]
        for probe in probes:
            probe.start_sampling()
        if trace:
            sched = SchedTrace(f"{workdir}/sched-{index}.data")
        while now_ns() - started < seconds * 1e9:
            for probe in probes:
                if probe.process.poll() is not None:
                    raise RuntimeError(f"{probe.log_path}: the program ended during the run")
            for thread in steering_threads.values():
                if thread.error is not None:
                    raise thread.error
            time.sleep(0.5)
        ended = now_ns()
        for thread in steering_threads.values():
            thread.join(5)
        if sched is not None:
            sched.stop()
        for probe in (*probes, wake):
            probe.stop()
        threads = sched.threads(p.process.pid for p in (*probes, wake)) if sched else {}

        def parts(probe, tick_list, since_ns, interval=PACE_MS):
            return own_lateness(threads[probe.process.pid], tick_list, since_ns, interval) \
                if threads else []

        board_lines = anchor.lines()
        board = None
        results = {}
        for name in game_programs:
            game, steered = games[name], steereds[name]
            game_ticks = ticks(game.lines())
            distance_ticks = [t[3] for t in game_ticks if t[0] == "frmMain.Tsukoa"]
            if not distance_ticks or ended - distance_ticks[-1] > 2e9:
                raise RuntimeError(f"{name}: the run did not last: the centre-star mode was "
                                   f"not reached")
            at_pace = [t[3] for t in game_ticks if t[0] == "frmMain.Tmiti" and t[1] == PACE_MS]
            if not at_pace:
                raise RuntimeError("the road never reached the 50 ms pace: run longer (>= 110 s)")
            since = at_pace[0]
            figures = pace_samples(game_ticks, since)
            figures.update(kernel_figures(game.waits, game_ticks, since))
            figures["cpu"], figures["xcpu"] = game.cpu_share(since)
            figures["paint"] = paints_since(game.lines(), since, "frmMain")
            figures["paceSeconds"] = (game_ticks[-1][3] - since) / 1e9
            steered_lines = steered.lines()
            steered_ticks = ticks(steered_lines)
            steer = pace_samples(steered_ticks, steered_since[name], interval=None,
                                 held=boxes(steered_lines))
            steer.update(kernel_figures(steered.waits, steered_ticks, steered_since[name],
                                        interval=None))
            steer["cpu"], steer["xcpu"] = steered.cpu_share(steered_since[name])
            steer["runs"] = steering_threads[name].runs
            figures["parts"] = parts(game, game_ticks, since)
            steer["parts"] = parts(steered, steered_ticks, steered_since[name], interval=None)
            for kind in ("game", "steered"):
                kept = recordings(homes[kind, name])
                recording = "--no-recorder" not in game_programs[name]
                if bool(kept) != recording:
                    raise RuntimeError(f"{kind} {name}: {len(kept)} recordings kept in "
                                       f"{homes[kind, name]}")
            results[name] = (figures, steer)
            if board is None:  # the anchor's ticks from the first variant's pace on
                board = pace_samples(ticks(board_lines), since)
                board["cpu"], board["xcpu"] = anchor.cpu_share(since)
                board["paint"] = paints_since(board_lines, since, "anchor")
                board["wake_late"] = pace_samples(ticks(wake.lines()), since)["late"]
                board["parts"] = parts(anchor, ticks(board_lines), since)
                board["wake_parts"] = parts(wake, ticks(wake.lines()), since)
        return results, board
    finally:
        if sched is not None:
            sched.stop()
        for probe in (*games.values(), *steereds.values()):
            probe.stop()
        for probe in ("anchor", "wake"):
            if probe in locals():
                locals()[probe].stop()
        for x_server in x_servers:
            x_server.close()


def paints_since(lines, since_ns, window):
    """The pixels painted by each repaint of `window` logged after the first tick that
    started at or after `since_ns`."""
    found, counting = [], False
    for line in lines:
        if line.startswith("tick ") and int(line.split()[4]) >= since_ns:
            counting = True
        elif counting and line.startswith(f"paint {window} "):
            found.append(int(line.split()[2]))
    return found


def startup_run(argv, env, log_path, frame_pattern):
    """exec → end of the first frame (ms), and the peak memory a moment later (bytes)."""
    probe = Probe(argv, None, log_path, env=env)
    try:
        frame = int(probe.wait_for(frame_pattern + r" (\d+)")[1])
        time.sleep(1.0)
        return (frame - probe.exec_ns) / 1e6, probe.peak_memory()
    finally:
        probe.stop()


RECORDER_VARIANTS = {"on": [], "off": ["--no-recorder"]}


def game_program_of(build, recorder):
    """The measuring build's game, or a build's app/veltora from before the probe left it."""
    program = f"{build}/bench/veltora-paced"
    if not os.path.exists(program):
        if recorder != "on":
            sys.exit(f"{program} is missing: only the measuring build plays unrecorded")
        program = f"{build}/app/veltora"
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build-release", help="a Release build folder")
    parser.add_argument("--seconds", type=float, default=180, help="length of each race run")
    parser.add_argument("--runs", type=int, default=3, help="race runs (pooled)")
    parser.add_argument("--startups", type=int, default=9, help="start-ups of each program")
    parser.add_argument("--steer", default=STEERING,
                        help="the scenario script whose clicks steer the steered run")
    parser.add_argument("--recorder", choices=("on", "off", "both"), default="on",
                        help="the game recording as shipped (on), unrecorded (off), or both "
                             "side by side in the same run, one table each")
    parser.add_argument("--against", metavar="BUILD",
                        help="a second Release build (the base) whose game runs beside this "
                             "one's in the same runs, beside the same anchors: a table each "
                             "and one of this build against the base")
    parser.add_argument("--keep", help="keep the logs (and the recordings) in this folder")
    parser.add_argument("--trace", action="store_true",
                        help="record the scheduler with perf (root) and tell in each late tick "
                             "the machine's part from the program's own")
    args = parser.parse_args()
    if args.trace and (os.geteuid() != 0 or shutil.which("perf") is None):
        sys.exit("--trace needs root and perf (linux-perf)")
    if args.against and args.recorder == "both":
        sys.exit("--against compares two builds with the recorder as --recorder says: "
                 "not with both")
    for tool in ("Xvfb", "openbox", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing (scripts/debian-packages.txt lists its package)")
    build = os.path.abspath(args.build)
    game_program = game_program_of(build, args.recorder)
    if args.against:
        # Named by what they are; the recorder as --recorder says for both.
        names = ("this", "base")
        programs = {"this": [game_program, *RECORDER_VARIANTS[args.recorder]],
                    "base": [game_program_of(os.path.abspath(args.against), args.recorder),
                             *RECORDER_VARIANTS[args.recorder]]}
    else:
        names = ("on", "off") if args.recorder == "both" else (args.recorder,)
        programs = {name: [game_program, *RECORDER_VARIANTS[name]] for name in names}
    clicks = steering(args.steer)
    # Absolute: a relative XDG_DATA_HOME is ignored, and the games would go to the home folder.
    workdir = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="veltora-pace-")
    os.makedirs(workdir, exist_ok=True)

    game_runs = {name: [] for name in names}
    steered_runs = {name: [] for name in names}
    board_runs = []
    for index in range(args.runs):
        # Every other run starts the variants the other way round: neither is always first.
        order = dict(reversed(programs.items())) if index % 2 else programs
        results, board = pace_run(build, order, args.seconds, workdir, index, clicks,
                                  args.trace)
        board_runs.append(board)
        for name in names:
            game, steered = results[name]
            game_runs[name].append(game)
            steered_runs[name].append(steered)
            print(f"run {index + 1}, {variant_title(name, args)}: {game['count']} ticks at 50 ms over "
                  f"{game['paceSeconds']:.0f} s, late p50 {percentile(game['late'], 50):.3f} ms,"
                  f" CPU {game['cpu']:.2f} % + X {game['xcpu']:.2f} % (board "
                  f"{board['cpu']:.2f} % + X {board['xcpu']:.2f} %); steered: "
                  f"{steered['count']} ticks, {len(steered['runs'])} runs ended by the box",
                  file=sys.stderr)

    starts = {kind: {"offscreen": [], "xvfb": []} for kind in (*names, "title")}
    memory = {kind: [] for kind in (*names, "title")}
    offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    x_server = XServer()
    try:
        for index in range(args.startups):
            launches = [(name, argv, "frame Form1") for name, argv in programs.items()]
            launches.append(("title", [f"{build}/bench/veltora-anchor_title"], "frame anchor"))
            for kind, argv, pattern in launches:
                for place, env in (("offscreen", offscreen), ("xvfb", x_server.env)):
                    home = data_home(workdir, f"start-{kind}-{place}-{index}")
                    ms, peak = startup_run(
                        argv, dict(env, XDG_DATA_HOME=home),
                        f"{workdir}/start-{kind}-{place}-{index}.log", pattern)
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
    for name in names:
        beside = [other for other in names if other != name]
        print(f"\npace, {variant_title(name, args)}: {args.runs} runs of {args.seconds:.0f} s"
              f"{f' (beside {beside_title(beside[0], args)}, same runs)' if beside else ''}"
              f"; percentiles over every tick of every run, max the worst tick seen, CPU the "
              f"median of the runs (centre star: ticks at 50 ms from the first 50 ms tick of "
              f"the lane marks on; steered: every tick)")
        print("| figure | game, centre star | game, steered | bare Qt anchor, same run | "
              "centre star / anchor | goal |")
        print("|---|---|---|---|---|---|")
        if board_runs:
            print_pace(game_runs[name], steered_runs[name], board_runs)
        print(f"| exec → title's first frame, offscreen / Xvfb (ms, {args.startups} starts) | "
              f"{start[name]['offscreen']:.1f} / {start[name]['xvfb']:.1f} | | "
              f"{start['title']['offscreen']:.1f} / {start['title']['xvfb']:.1f} | "
              f"{start[name]['offscreen'] / start['title']['offscreen']:.2f} / "
              f"{start[name]['xvfb'] / start['title']['xvfb']:.2f} | |")
        print(f"| peak memory at the title, Xvfb (MiB) | {peak[name]:.1f} | | "
              f"{peak['title']:.1f} | {peak[name] / peak['title']:.2f} | |")
    if len(names) > 1 and board_runs:
        title = (f"this build ({args.build}) against the base ({args.against}), recorder "
                 f"{args.recorder}" if args.against else "the recorder's cost")
        print_side_by_side(game_runs, steered_runs, names, title)


def beside_title(name, args):
    return variant_title(name, args) if args.against else f"the recorder {name}"


def variant_title(name, args):
    if args.against:
        return f"{'this build' if name == 'this' else 'the base'}, recorder {args.recorder}"
    return f"recorder {name}"


def print_side_by_side(game_runs, steered_runs, names, title):
    """Two variants of the same runs, the first's figures against the second's: the recorder
    on against off, or this build against the base."""
    first, second = names

    def pooled(runs, key):
        return [value for run in runs for value in run[key]]

    def cpu(runs):
        return statistics.median(run["cpu"] + run["xcpu"] for run in runs)

    print(f"\n{title}, same runs: {first} / {second} (ratio)")
    print(f"| figure | centre star, {first} / {second} | ratio | steered, {first} / {second} | "
          f"ratio |")
    print("|---|---|---|---|---|")
    rows = [(f"tick lateness {'max' if p == 'max' else f'p{p}'} (ms)",
             lambda runs, p=p: max(pooled(runs, "late"), default=float("nan")) if p == "max"
             else percentile(pooled(runs, "late"), p)) for p in (50, 99, "max")]
    if all(run["parts"] for kind in (game_runs, steered_runs) for run in kind[first]):
        rows += [(f"lateness less the machine's part (perf's trace), "
                  f"{'max' if p == 'max' else f'p{p}'} (ms)",
                  lambda runs, p=p: max((o for _, o in pooled(runs, "parts")),
                                        default=float("nan")) if p == "max"
                  else percentile([o for _, o in pooled(runs, "parts")], p))
                 for p in (99, "max")]
    rows.append(("tick delivered → end of its repaint p99 (ms)",
                 lambda runs: percentile(pooled(runs, "repaint"), 99)))
    rows.append(("CPU, program + its X server, median of the runs (% of a core)", cpu))
    for label, figure in rows:
        cells = []
        for runs in (game_runs, steered_runs):
            one, other = figure(runs[first]), figure(runs[second])
            cells.append(f"{one:.3f} / {other:.3f} | "
                         f"{one / other if other else float('nan'):.2f}")
        print(f"| {label} | {' | '.join(cells)} |")
    # How far the runs differ among themselves: the noise a difference is judged against.
    cells = [" / ".join(", ".join(f"{percentile(run['late'], 99):.3f}" for run in runs[name])
                        for name in names) for runs in (game_runs, steered_runs)]
    print(f"| tick lateness p99 of each run, {first} / {second} (ms) | {cells[0]} | | "
          f"{cells[1]} | |")
    # Each run's CPU, program + X server, and the two side by side in that run.
    cells = []
    for runs in (game_runs, steered_runs):
        pairs = [(a["cpu"] + a["xcpu"], b["cpu"] + b["xcpu"])
                 for a, b in zip(runs[first], runs[second])]
        cells.append(", ".join(f"{a:.2f} / {b:.2f}" for a, b in pairs) + " | " +
                     ", ".join(f"{a / b if b else float('nan'):.2f}" for a, b in pairs))
    print(f"| CPU, program + its X server, each run, {first} / {second} (% of a core) | "
          f"{cells[0]} | {cells[1]} |")


def print_pace(game_runs, steered_runs, board_runs):
    def pooled(runs, key):
        return [value for run in runs for value in run[key]]

    def spread(values, keys=(50, 99, "max")):
        return " / ".join(f"{max(values, default=float('nan')):.3f}" if k == "max"
                          else f"{percentile(values, k):.3f}" for k in keys)

    def med(runs, key):
        return statistics.median(run[key] for run in runs)

    def total(runs, key):
        return sum(run[key] for run in runs)

    late = {name: pooled(runs, "late") for name, runs in
            (("game", game_runs), ("steered", steered_runs), ("board", board_runs))}
    print(f"| tick lateness p50 / p99 / max (ms) | {spread(late['game'])} | "
          f"{spread(late['steered'])} | {spread(late['board'])} | | p99 ≤ 0.5, max ≤ 2 |")
    print(f"| the same, a bare Qt loop woken by a timerfd, nothing else (the machine's floor) "
          f"| | | {spread(pooled(board_runs, 'wake_late'))} | | |")
    print(f"| ticks over 1 ms late / of them, the GUI thread ready but waiting for a CPU "
          f"≥ 90 % of it (sums over runs) | {total(game_runs, 'lateTicks')} / "
          f"{total(game_runs, 'kernels')} | {total(steered_runs, 'lateTicks')} / "
          f"{total(steered_runs, 'kernels')} | | | |")
    parts = {name: pooled(runs, "parts") for name, runs in
             (("game", game_runs), ("steered", steered_runs), ("board", board_runs),
              ("wake", [{"parts": run["wake_parts"]} for run in board_runs]))}
    if all(parts.values()):
        def split(name):
            return (f"{sum(late > 1 for late, _ in parts[name])} / "
                    f"{sum(own > 1 for _, own in parts[name])}")

        def own(name):
            return spread([own for _, own in parts[name]], (99, "max"))

        print(f"| perf's trace: instants over 1 ms late / of them over 1 ms still with the "
              f"machine's part taken off (a timer's wake-up that came late, a wait for a CPU) | "
              f"{split('game')} | {split('steered')} | {split('board')}; floor "
              f"{split('wake')} | | |")
        print(f"| lateness with the machine's part taken off, p99 / max (ms) | {own('game')} | "
              f"{own('steered')} | {own('board')}; floor {own('wake')} | | |")
    print(f"| tick lateness max of the instants the kernel's wait does not account for (ms) | "
          f"{max(r['ownMax'] for r in game_runs):.3f} | "
          f"{max(r['ownMax'] for r in steered_runs):.3f} | | | |")
    # The steered game's timers stop at every box and start again: gaps there are the game's.
    print(f"| ticks (sum over runs) / lost / bunched | {total(game_runs, 'count')} / "
          f"{total(game_runs, 'lost')} / {total(game_runs, 'bunched')} | "
          f"{total(steered_runs, 'count')} | {total(board_runs, 'count')} / "
          f"{total(board_runs, 'lost')} / {total(board_runs, 'bunched')} | | |")
    print(f"| tick delivered → end of its repaint p50 / p99 / max (ms) | "
          f"{spread(pooled(game_runs, 'repaint'))} | {spread(pooled(steered_runs, 'repaint'))} | "
          f"{spread(pooled(board_runs, 'repaint'))} | | |")
    game_paint, board_paint = pooled(game_runs, "paint"), pooled(board_runs, "paint")
    if game_paint and board_paint:
        g, b = statistics.median(game_paint), statistics.median(board_paint)
        print(f"| pixels a repaint paints, median (the race window) | {g:.0f} | | {b:.0f} | "
              f"{g / b:.2f} | |")
    cpu = {name: (med(runs, "cpu"), med(runs, "xcpu")) for name, runs in
           (("game", game_runs), ("steered", steered_runs), ("board", board_runs))}
    print(f"| CPU, program / its X server (% of a core) | {cpu['game'][0]:.2f} / "
          f"{cpu['game'][1]:.2f} | {cpu['steered'][0]:.2f} / {cpu['steered'][1]:.2f} | "
          f"{cpu['board'][0]:.2f} / {cpu['board'][1]:.2f} | "
          f"{cpu['game'][0] / cpu['board'][0]:.2f} / {cpu['game'][1] / cpu['board'][1]:.2f} | |")
    both = {name: sum(pair) for name, pair in cpu.items()}
    print(f"| CPU, program + its X server (% of a core) | {both['game']:.2f} | "
          f"{both['steered']:.2f} | {both['board']:.2f} | {both['game'] / both['board']:.2f} | "
          f"≤ 1.2 × anchor |")
    ended = pooled(steered_runs, "runs")
    print(f"| steered: runs ended by the box / their lengths (s) | | {len(ended)} / "
          f"{', '.join(f'{length:.0f}' for length in ended)} | | | |")


if __name__ == "__main__":
    main()
