#!/usr/bin/python3
"""Measures the web page in headless Chromium on the loopback address:

- the size of the page's files (wasm, JavaScript, fonts, the rest);
- the time from navigation to the title window's first frame (the cache off for every load),
  against an anchor page that shows one black box of the title's size the same way;
- the lateness of the timer ticks while a run goes at the 50 ms pace (the page opened with
  ?distance=1000), as the timer queue's backend reports them, against an anchor page whose
  50 ms setTimeout chain counts its successor from now as the timer queue does.

    web_page.py --site build-web/web/site [--loads 15] [--runs 8]

Medians and percentiles over every load and tick; nothing here is a pass or a fail.
"""
import argparse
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
document.getElementById('box').hidden = false;
requestAnimationFrame(() => requestAnimationFrame(() => { firstFrameMs = performance.now(); }));
// A 50 ms tick, each successor counted from its due time, or from now when that has passed.
window.startTicks = () => {
  let due = performance.now() + 50;
  const tick = () => {
    const now = performance.now();
    tickLateness.push(now - due);
    due = Math.max(due + 50, now);
    setTimeout(tick, Math.ceil(due - performance.now()));
  };
  setTimeout(tick, 50);
};
</script></body></html>
"""


class Server:
    """A folder served on 127.0.0.1 as ./web.sh serves it: python3 -m http.server, in a
    process of its own, so that it never waits for this one."""

    def __init__(self, folder):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
             folder, str(port)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
            if name == "characters.txt":
                continue
            size = os.path.getsize(os.path.join(folder, name))
            kind = ("wasm" if name.endswith(".wasm") else "JavaScript" if name.endswith(".js")
                    else "fonts" if name.endswith(".woff2") else "other")
            kinds[kind] += size
    return kinds


def first_frames(driver, url, script, loads):
    driver.execute_cdp_cmd("Network.enable", {})
    driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    times = []
    for _ in range(loads):
        driver.get("about:blank")
        driver.get(url)
        times.append(wait_for(driver, script))
    return times


def game_tick_lateness(driver, url, runs):
    lateness = []
    for _ in range(runs):
        driver.get(url + "?distance=1000")
        wait_for(driver, "return window.veltora && veltora.firstFrameMs")
        driver.find_element("css selector", "[data-name='Form1.Button1']").click()
        driver.find_element("css selector", "[data-name='frmMain.btnstart']").click()
        seen = driver.execute_script("return veltora.tickLateness.length;")
        wait_for(driver, "return document.querySelector('.box');", timeout=120, every=0.5)
        lateness += driver.execute_script("return veltora.tickLateness;")[seen:]
    return lateness


def anchor_tick_lateness(driver, url, count):
    driver.get(url)
    driver.execute_script("startTicks();")
    wait_for(driver, f"return tickLateness.length >= {count};", timeout=count * 0.1 + 30,
             every=0.5)
    return driver.execute_script("return tickLateness;")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--loads", type=int, default=15)
    parser.add_argument("--runs", type=int, default=8)
    options = parser.parse_args()

    sizes = file_sizes(options.site)
    total = sum(sizes.values())
    print("page files: " + ", ".join(f"{k} {v / 1024:.0f} KiB" for k, v in sizes.items())
          + f"; in all {total / 1024:.0f} KiB ({total / 1e6:.2f} MB; goal under 2 MB)")

    anchor_dir = tempfile.mkdtemp(prefix="veltora-anchor-")
    with open(os.path.join(anchor_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(ANCHOR_PAGE)
    site = Server(options.site)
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

        ticks = game_tick_lateness(driver, site.url, options.runs)
        print("the tab while the game ran: " + driver.execute_script("return document.visibilityState;"))
        plain_ticks = anchor_tick_lateness(driver, anchor.url, len(ticks))
        for name, values in (("game at the 50 ms pace", ticks), ("anchor 50 ms chain", plain_ticks)):
            print(f"tick lateness, {name}: {len(values)} ticks, median "
                  f"{statistics.median(values):.2f} ms, p99 {percentile(values, 99):.2f} ms, "
                  f"max {max(values):.2f} ms")
        print(f"p99 ratio game/anchor: {percentile(ticks, 99) / max(percentile(plain_ticks, 99), 1e-3):.2f}"
              " (goal: game p99 under 2 ms)")
        print("load average at the end: " + " ".join(f"{v:.1f}" for v in os.getloadavg()))
    finally:
        chromium.close()
        site.close()
        anchor.close()


if __name__ == "__main__":
    main()
