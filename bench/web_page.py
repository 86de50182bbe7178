#!/usr/bin/python3
"""Measures the web page in headless Chromium on the loopback address:

- the size of the page's files (wasm, JavaScript, fonts, the rest);
- the time from navigation to the title window's first frame (the cache off for every load),
  against an anchor page that shows one black box of the title's size the same way;
- the lateness of the 50 ms ticks, to their handler, to their writes on the page (centre-star
  runs) and to the next animation frame, in two runs at the 50 ms pace (the page opened with
  ?distance=1000): one in the centre-star mode, which nothing ends, and one steered past the
  "×"s by a script; against an anchor page that
  recolours 40 elements from a 50 ms setTimeout chain counting its successor as the timer
  queue does;
- the CPU of all the browser's processes over the centre-star run and over the anchor, with
  the page's main thread as the browser counts it (script, style, layout and the rest), and
  the frames drawn after ticks, per second (frames in which some animation-frame callback
  ran: the measuring hooks ask for one after each tick's writes).

With --base OTHER_SITE (the same page built from another commit; more than one may be given)
the centre-star and steered runs are made of every page, in turns with the anchor, so that
they are compared in one run.

Headless Chromium draws on a fixed grid of frames, and a 50 ms tick is three of them: the
lateness to the next frame hangs on where the ticks fall on that grid, which one start fixes
for the whole run. So every run starts at a chosen offset from the grid (read from
animation-frame timestamps), the segments of a run at offsets spread evenly over one frame,
the same for every page, and the figures pool them. The game arms its timers a little after
the press that starts them, on its clock's whole milliseconds, so its ticks fall somewhat
later on the grid than the press; each segment of the anchor starts its ticks where those of
the first page (--site) fell in the segment before it, so that the two meet the frames at the
same phases.

    web_page.py --site build-web/web/site [--base SITE]... [--loads 15] [--seconds 180]

Medians, p99 over every tick and the worst one; nothing here is a pass or a fail.
"""
import argparse
import dataclasses
import os
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402 (after the path it is found on)

ANCHOR_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>anchor</title><link rel="icon" href="data:,"></head>
<body style="margin:0;background:#3b4b5b">
<div id="box" style="position:absolute;left:100px;top:100px;width:410px;height:394px;
background:#000" hidden></div>
<script>
window.firstFrameMs = null;
window.tickLateness = [];
window.frameLateness = [];
window.writtenLateness = [];
const box = document.getElementById('box');
box.hidden = false;
requestAnimationFrame(() => requestAnimationFrame(() => { firstFrameMs = performance.now(); }));
// The race's pace, bare: 40 elements recoloured by a 50 ms tick, each successor counted from
// its due time, or from now when that has passed; the lateness to the tick and to the frame
// after it measured as the game's page measures its own.
window.startTicks = (at) => {
  const cells = [];
  for (let i = 0; i < 40; ++i) {
    const cell = document.createElement('div');
    cell.style.cssText = `position:absolute;left:${10 + (i % 8) * 50}px;` +
                         `top:${10 + Math.floor(i / 8) * 50}px;width:40px;height:40px`;
    box.append(cell);
    cells.push(cell);
  }
  // The first tick 50 ms after `at` (a start the measuring tool placed on the frame grid).
  let due = (at === undefined ? performance.now() : at) + 50;
  let count = 0;
  const tick = () => {
    const now = performance.now();
    const index = tickLateness.push(now - due) - 1;
    const tickDue = due;
    requestAnimationFrame(() => { frameLateness[index] = performance.now() - tickDue; });
    ++count;
    for (let i = 0; i < cells.length; ++i) {
      cells[i].style.backgroundColor = (i + count) % 2 ? '#c0dcc0' : '#a6caf0';
    }
    writtenLateness[index] = performance.now() - tickDue;
    due = Math.max(due + 50, now);
    setTimeout(tick, Math.ceil(due - performance.now()));
  };
  setTimeout(tick, Math.ceil(due - performance.now()));
};
</script></body></html>
"""

# Keeps the star in the lane without the "×": whenever the road changes, the lane of the "×"
# in view, and a press of the arrow that leaves it. It watches the road's elements rather than
# asking for every animation frame, which would make the page draw frames it does not need.
STEERING = """
const road = document.querySelector("[data-name='frmMain.dodai']");
const middle = road.offsetWidth / 2;
const shown = (name) => document.querySelector(`[data-name='frmMain.${name}']`)
                                .style.visibility !== 'hidden';
const press = (name) => document.querySelector(`[data-name='frmMain.${name}']`).click();
const crosses = [...road.querySelectorAll(
    "[data-name^='frmMain.teki'],[data-name^='frmMain.batu']")];
const look = () => {
  for (const cross of crosses) {
    if (cross.style.visibility === 'hidden') {
      continue;
    }
    const left = cross.offsetLeft + cross.offsetWidth / 2 < middle;
    if (left && shown('hosi1')) {
      press('Button2');
    } else if (!left && shown('hosi2')) {
      press('Button1');
    }
  }
};
new MutationObserver(look).observe(road, {subtree: true, attributes: true,
                                          attributeFilter: ['style']});
"""


# Counts the frames in which some animation-frame callback ran, as window.framesSeen.
COUNT_FRAMES = """
window.framesSeen = 0;
const askForFrame = window.requestAnimationFrame.bind(window);
let lastFrame = -1;
window.requestAnimationFrame = (callback) => askForFrame((time) => {
  if (time !== lastFrame) {
    lastFrame = time;
    ++window.framesSeen;
  }
  callback(time);
});
"""


def clock_ticks_of_tree(root):
    """The CPU time (user and system, in clock ticks) of the process `root` and every process
    under it: the browser with its renderer, GPU and utility processes."""
    children = {}
    times = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(entry)
        children.setdefault(int(fields[1]), []).append(pid)
        times[pid] = int(fields[11]) + int(fields[12])
    total = 0
    pending = [root]
    while pending:
        pid = pending.pop()
        total += times.get(pid, 0)
        pending += children.get(pid, [])
    return total


# The renderer's main thread, as the browser counts it (Performance.getMetrics, seconds):
# all its tasks, and of them the script (JavaScript and the wasm), style and layout; the rest
# of its tasks is mostly painting and the handing of layers to the compositor.
MAIN_THREAD = {"tasks": "TaskDuration", "script": "ScriptDuration",
               "style": "RecalcStyleDuration", "layout": "LayoutDuration"}


class CpuMeter:
    """CPU seconds spent by the browser's processes between start() and stop(); after stop(),
    `main_thread` holds the seconds of the page's main thread in that time (MAIN_THREAD)."""

    def __init__(self, driver):
        self.driver = driver
        self.root = driver.service.process.pid

    def main_thread_metrics(self):
        metrics = {m["name"]: m["value"] for m in
                   self.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
        return {key: metrics.get(name, 0.0) for key, name in MAIN_THREAD.items()}

    def start(self):
        self.driver.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})
        self.main_begin = self.main_thread_metrics()
        self.begin = clock_ticks_of_tree(self.root)
        self.wall = time.monotonic()

    def stop(self):
        cpu = (clock_ticks_of_tree(self.root) - self.begin) / os.sysconf("SC_CLK_TCK")
        wall = time.monotonic() - self.wall
        end = self.main_thread_metrics()
        self.driver.execute_cdp_cmd("Performance.disable", {})
        self.main_thread = {key: end[key] - self.main_begin[key] for key in MAIN_THREAD}
        return cpu, wall


class Server:
    """A folder served on 127.0.0.1 as ./web.sh serves it (web/serve.py), in a process of its
    own, so that it never waits for this one."""

    def __init__(self, folder):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        serve = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "serve.py")
        self.process = subprocess.Popen(["/usr/bin/python3", serve, folder, str(port)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = f"http://127.0.0.1:{port}/"
        deadline = time.monotonic() + 10
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def close(self):
        self.process.terminate()
        self.process.wait()


def wait_for(driver, script, timeout=30.0, every=0.01):
    """Polls the page; while ticks are timed, seldom, as each look runs on its main thread."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(every)
    raise RuntimeError(f"timed out: {script}")


def percentile(values, p):
    ordered = sorted(values)
    index = min(len(ordered) - 1, max(0, round(p / 100 * (len(ordered) - 1))))
    return ordered[index]


def file_sizes(site):
    kinds = {"wasm": 0, "JavaScript": 0, "fonts": 0, "other": 0}
    for folder, _, names in os.walk(site):
        for name in names:
            if name == "characters.txt" or name.endswith((".br", ".gz")):
                continue
            size = os.path.getsize(os.path.join(folder, name))
            kind = ("wasm" if name.endswith(".wasm") else "JavaScript" if name.endswith(".js")
                    else "fonts" if name.endswith(".woff2") else "other")
            kinds[kind] += size
    return kinds


def first_frames(driver, url, script, loads):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    # Every load from the server: the service worker's files are a cache too.
    driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
    times = []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        times.append(wait_for(driver, script))
    return times


# At `offset` of a frame (0 to 1) after a point of the frame grid (an animation frame's
# timestamp is where its frame begins on the grid), clicks the element `selector`, or with
# none starts the anchor's ticks; the last few milliseconds are waited out in a loop, so
# that the start falls within a tenth of a millisecond of its instant, which it returns.
ON_THE_GRID = """
const [offset, frameMs, selector] = arguments;
const done = arguments[arguments.length - 1];
requestAnimationFrame((frame) => {
  const at = frame + (2 + offset) * frameMs;
  setTimeout(() => {
    while (performance.now() < at) {}
    if (selector) {
      document.querySelector(selector).click();
    } else {
      startTicks(at);
    }
    done(at);
  }, Math.max(0, at - performance.now() - 3));
});
"""


def on_the_grid(driver, offset, frame_ms, selector=None):
    return driver.execute_async_script(ON_THE_GRID, offset, frame_ms, selector)


def start_run(driver, url, offset, frame_ms):
    """The measuring page with its first run started, at the 50 ms pace: "スタート" pressed
    at `offset` of a frame after a point of the frame grid, so that its ticks, due 50 ms
    apart from that press, fall there on the grid."""
    driver.get(url + "?distance=1000")
    driver.execute_script(COUNT_FRAMES)
    wait_for(driver, "return window.veltora && veltora.firstFrameMs")
    driver.find_element("css selector", "[data-name='Form1.Button1']").click()
    wait_for(driver, "return document.querySelector(\"[data-name='frmMain.btnstart']\")"
                     ".checkVisibility({visibilityProperty: true});")
    on_the_grid(driver, offset, frame_ms, "[data-name='frmMain.btnstart']")
    return driver.execute_script("return veltora.tickLateness.length;")


def fifty_ms_ticks(driver, seen):
    """(lateness to the handler, to the next frame, to the tick's writes on the page) of the
    50 ms ticks since `seen`."""
    lateness, intervals, frames, written = driver.execute_script(
        "return [veltora.tickLateness, veltora.tickIntervals, veltora.frameLateness,"
        " veltora.writtenLateness];")
    chosen = [i for i in range(seen, len(lateness)) if intervals[i] == 50 and i < len(frames)
              and frames[i] is not None]
    # A page built before its hook told the writes has none of them.
    written = written or []
    return ([lateness[i] for i in chosen], [frames[i] for i in chosen],
            [written[i] for i in chosen if i < len(written) and written[i] is not None])


def open_centre_star(driver, url, offset, frame_ms):
    """A run started as start_run does, then "→" until the middle star shows: the
    centre-star mode, which no "×" ends. Returns the instant of the last press, `offset` of a
    frame after a point of the grid."""
    start_run(driver, url, offset, frame_ms)
    # The press that opens the mode sets the road's timers anew, from its instant: each
    # press falls at the run's offset on the grid.
    pressed = None
    for _ in range(20):
        if driver.execute_script(
                "return document.querySelector(\"[data-name='frmMain.hosi3']\")"
                ".style.visibility !== 'hidden';"):
            if pressed is None:
                raise RuntimeError("the centre-star mode opened before its press")
            return pressed
        pressed = on_the_grid(driver, offset, frame_ms, "[data-name='frmMain.Button2']")
    raise RuntimeError("the centre-star mode did not open")


def centre_star_run(driver, url, seconds, meter, offset, frame_ms):
    """A run in the centre-star mode (open_centre_star). Returns (lateness to the handler, to
    the next frame), (CPU seconds, wall seconds, frames) and where its 50 ms ticks fall on the
    frame grid: the first one's due instant, as a fraction of a frame after a grid point. The
    press that sets them is placed on the grid, but the game arms its timers a little after,
    on its own clock's whole milliseconds, so they fall later than the press."""
    pressed = open_centre_star(driver, url, offset, frame_ms)
    seen, frames = driver.execute_script("return [veltora.tickLateness.length, framesSeen];")
    meter.start()
    time.sleep(seconds)
    cpu = meter.stop()
    frames = driver.execute_script("return framesSeen;") - frames
    intervals, dues = driver.execute_script("return [veltora.tickIntervals, veltora.tickDue];")
    first = next(dues[i] for i in range(seen, len(dues)) if intervals[i] == 50)
    grid_point = pressed - offset * frame_ms
    phase = ((first - grid_point) / frame_ms) % 1.0
    return fifty_ms_ticks(driver, seen), cpu + (frames,), phase


def steered_run(driver, url, seconds, offsets, frame_ms):
    """A run from distance 1000 steered by STEERING, started afresh at each of `offsets` on
    the frame grid and measured for an equal share of `seconds`; a run that ends all the same
    is followed by another on a fresh page, at the same offset, until its share is measured."""
    handler, frame = [], []
    for offset in offsets:
        left = seconds / len(offsets)
        while left > 0:
            seen = start_run(driver, url, offset, frame_ms)
            driver.execute_script(STEERING)
            began = time.monotonic()
            while time.monotonic() - began < left and not driver.execute_script(
                    "return !!document.querySelector('.box');"):
                time.sleep(min(1.0, max(0.0, left - (time.monotonic() - began))))
            left -= time.monotonic() - began
            h, f, _ = fifty_ms_ticks(driver, seen)
            handler += h
            frame += f
    return handler, frame


def anchor_run(driver, url, seconds, meter, offset, frame_ms):
    """The anchor's ticks, the first one 50 ms (three frames) after a start `offset` of a frame
    after a grid point: they fall at `offset` on the grid."""
    driver.get(url)
    driver.execute_script(COUNT_FRAMES)
    on_the_grid(driver, offset, frame_ms)
    meter.start()
    time.sleep(seconds)
    cpu = meter.stop()
    lateness, frames, written, drawn = driver.execute_script(
        "return [tickLateness, frameLateness, writtenLateness, framesSeen];")
    count = min(len(lateness), len(frames))
    return (lateness[:count], frames[:count], written[:count]), cpu + (drawn,), offset


@dataclasses.dataclass
class Totals:
    """What side_by_side gathers of one page, or of the anchor, over its segments."""
    handler: list = dataclasses.field(default_factory=list)  # lateness to the handler, ms
    frame: list = dataclasses.field(default_factory=list)    # lateness to the next frame, ms
    written: list = dataclasses.field(default_factory=list)  # lateness to the tick's writes, ms
    cpu: float = 0.0   # seconds, all the browser's processes
    wall: float = 0.0  # seconds
    frames: int = 0    # frames drawn after ticks
    # At each offset: the median and p99 lateness to the next frame, and where the ticks fell
    # on the grid (a fraction of a frame after a grid point).
    frame_by_offset: list = dataclasses.field(default_factory=list)
    ticks_at: list = dataclasses.field(default_factory=list)
    main_thread: dict = dataclasses.field(default_factory=lambda: dict.fromkeys(MAIN_THREAD, 0.0))


def side_by_side(driver, runs, seconds, offsets, meter, frame_ms):
    """The centre-star runs and then the anchor (`runs`: (run, url) each), in turns: a fresh
    start of each at each of `offsets` on the frame grid, so that all see the same load. The
    anchor's ticks are started where the first page's ticks fell on the grid in its run at
    the same offset, so that the two meet the frames at the same phases. Returns a Totals for
    each."""
    totals = [Totals() for _ in runs]
    for offset in offsets:
        pages_ticks_at = offset
        for index, (into, (run, url)) in enumerate(zip(totals, runs)):
            start = pages_ticks_at if index == len(runs) - 1 else offset
            (handler, frame, written), (cpu, wall, frames), ticks_at = run(
                driver, url, seconds / len(offsets), meter, start, frame_ms)
            if index == 0:
                pages_ticks_at = ticks_at
            into.handler += handler
            into.frame += frame
            into.written += written
            into.cpu += cpu
            into.wall += wall
            into.frames += frames
            into.frame_by_offset.append((statistics.median(frame), percentile(frame, 99)))
            into.ticks_at.append(ticks_at)
            for key, seconds_spent in meter.main_thread.items():
                into.main_thread[key] += seconds_spent
    return totals


def describe(values):
    return (f"{len(values)} ticks, median {statistics.median(values):.2f} ms, "
            f"p99 {percentile(values, 99):.2f} ms, max {max(values):.2f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--base", action="append", default=[],
                        help="another build of the page, measured beside --site")
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=180,
                        help="how long each run's ticks and CPU are measured")
    parser.add_argument("--segments", type=int, default=6,
                        help="fresh starts of the centre-star run and of the anchor, in turns, "
                             "at offsets from the frame grid spread evenly over one frame")
    options = parser.parse_args()

    sizes = file_sizes(options.site)
    total = sum(sizes.values())
    print("page files: " + ", ".join(f"{k} {v / 1024:.0f} KiB" for k, v in sizes.items())
          + f"; in all {total / 1024:.0f} KiB ({total / 1e6:.2f} MB; goal under 2 MB)")
    wasm = os.path.join(options.site, "veltora-module.wasm")
    print("the wasm as sent: " + ", ".join(
        f"{coding} {os.path.getsize(wasm + suffix) / 1024:.0f} KiB"
        for coding, suffix in (("raw", ""), ("gzip", ".gz"), ("brotli", ".br"))
        if os.path.exists(wasm + suffix)))

    anchor_dir = tempfile.mkdtemp(prefix="veltora-anchor-")
    with open(os.path.join(anchor_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(ANCHOR_PAGE)
    site = Server(options.site)
    bases = [Server(folder) for folder in options.base]
    anchor = Server(anchor_dir)
    chromium = browser.Browser()
    try:
        driver = chromium.driver
        print("load average at the start: " + " ".join(f"{v:.1f}" for v in os.getloadavg())
              + f" on {os.cpu_count()} CPUs")
        page = first_frames(driver, site.url, "return window.veltora && veltora.firstFrameMs",
                            options.loads)
        plain = first_frames(driver, anchor.url, "return window.firstFrameMs", options.loads)
        print(f"first frame, {options.loads} loads each: page median {statistics.median(page):.0f} ms"
              f" (min {min(page):.0f}, max {max(page):.0f}; goal under 300 ms); anchor median "
              f"{statistics.median(plain):.0f} ms; ratio {statistics.median(page) / statistics.median(plain):.2f}")
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": False})
        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})

        meter = CpuMeter(driver)
        frame_ms = driver.execute_script(
            "return new Promise(done => { const t = []; const step = (now) => {"
            " t.push(now); if (t.length < 61) requestAnimationFrame(step);"
            " else done((t[60] - t[0]) / 60); }; requestAnimationFrame(step); });")
        print(f"the browser's frame: {frame_ms:.2f} ms")
        pages = [("page", site.url)] + [(f"base page {folder}", server.url)
                                        for folder, server in zip(options.base, bases)]
        runs = [(centre_star_run, url) for _, url in pages] + [(anchor_run, anchor.url)]
        offsets = [i / options.segments for i in range(options.segments)]
        *games, plain = side_by_side(driver, runs, options.seconds, offsets, meter, frame_ms)
        print("the tab while the game ran: " + driver.execute_script("return document.visibilityState;"))
        steered = [steered_run(driver, url, options.seconds, offsets, frame_ms)
                   for _, url in pages]
        for (name, _), game, (handler, frame) in zip(pages, games, steered):
            for run, values in (("centre-star run, to the handler", game.handler),
                                ("steered run, to the handler", handler),
                                ("centre-star run, to the next frame", game.frame),
                                ("steered run, to the next frame", frame)):
                print(f"tick lateness, 50 ms ticks, {name}, {run}: {describe(values)}")
        print("median / p99 lateness to the next frame of the centre-star runs by the start's "
              "offset from the frame grid (" + ", ".join(f"{o * frame_ms:.1f}" for o in offsets)
              + " ms), with where the ticks fell on the grid [ms after a grid point]:")
        for (name, _), totals in zip(pages + [("anchor", None)], games + [plain]):
            print(f"  {name}: " + ", ".join(
                f"{m:.1f} / {p:.1f} [{t * frame_ms:.1f}]"
                for (m, p), t in zip(totals.frame_by_offset, totals.ticks_at)) + " ms")
        print(f"tick lateness, 50 ms ticks, anchor, to the handler: {describe(plain.handler)}")
        print(f"tick lateness, 50 ms ticks, anchor, to the next frame: {describe(plain.frame)}")
        for (name, _), totals in zip(pages + [("anchor", None)], games + [plain]):
            if totals.written:
                print(f"tick lateness, 50 ms ticks, {name}, centre-star run, to its writes on "
                      f"the page: {describe(totals.written)}")
        for (name, _), game, (handler, frame) in zip(pages, games, steered):
            pooled = game.handler + handler
            pooled_frames = game.frame + frame
            print(f"pooled runs of the {name}: handler median {statistics.median(pooled):.2f}"
                  f" ms, p99 {percentile(pooled, 99):.2f} ms (goal under 4), worst "
                  f"{max(pooled):.2f} ms; next frame median {statistics.median(pooled_frames):.2f}"
                  f" ms, p99 {percentile(pooled_frames, 99):.2f} ms (goal under one frame + 4 = "
                  f"{frame_ms + 4:.1f}), worst {max(pooled_frames):.2f} ms; anchor's next frame "
                  f"p99 {percentile(plain.frame, 99):.2f} ms (goal: within 2)")
        for (name, _), totals in zip(pages + [("anchor", None)], games + [plain]):
            cpu, wall, frames, main = totals.cpu, totals.wall, totals.frames, totals.main_thread
            print(f"CPU of all the browser's processes, {name}: {cpu:.2f} s in {wall:.0f} s "
                  f"({100 * cpu / wall:.1f} % of one core); {frames / wall:.1f} frames/s after ticks")
            rest = main["tasks"] - main["script"] - main["style"] - main["layout"]
            print(f"  its main thread: {100 * main['tasks'] / wall:.1f} % of one core: script "
                  f"{100 * main['script'] / wall:.1f}, style {100 * main['style'] / wall:.1f}, "
                  f"layout {100 * main['layout'] / wall:.1f}, the rest (painting, layers) "
                  f"{100 * rest / wall:.1f}")
        for (name, _), game in zip(pages, games):
            print(f"CPU ratio {name}/anchor: {game.cpu / max(plain.cpu, 1e-3):.2f} (goal under 1.2)")
        for (name, _), game in zip(pages[1:], games[1:]):
            print(f"CPU ratio page/{name}: {games[0].cpu / max(game.cpu, 1e-3):.2f}")
        print("load average at the end: " + " ".join(f"{v:.1f}" for v in os.getloadavg()))
    finally:
        chromium.close()
        site.close()
        anchor.close()
        for server in bases:
            server.close()


if __name__ == "__main__":
    main()
