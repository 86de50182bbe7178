#!/usr/bin/python3
"""Where the page's CPU goes, beside the anchor page's: a Chromium trace of every process over
a centre-star run at the 50 ms pace (as bench/web_page.py runs it) and over the anchor page of
web_page.py, each in a fresh headless browser, and for each the milliseconds per second of
wall time and the count per second of the trace events that tell the frames' work apart
(style, layout, paint, layerization, hit tests, raster, the compositor's draw), and of every
thread's tasks.

    web_trace.py --site build-web/web/site [--seconds 20] [--save DIR]

The trace itself costs CPU and stretches the events it times: compare the page with the
anchor of the same run, never with web_page.py's figures. --save keeps both traces, as JSON
that Chromium's trace viewer opens.
"""
import argparse
import collections
import json
import os
import sys
import tempfile
import urllib.request

import trio
import trio_websocket

import web_page

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402 (after the path it is found on)

CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "cc",
              "viz", "gpu", "toplevel"]

# The events of a frame's work, by the names Chromium gives them.
EVENTS = ["ProxyMain::BeginMainFrame", "UpdateLayoutTree", "Layout", "Paint",
          "PaintArtifactCompositor::Update", "PrePaint", "EventHandler::handleMouseMoveEvent",
          "LayoutView::HitTest", "TimerFire", "RasterTask", "Display::DrawAndSwap",
          "SoftwareRenderer::DoDrawQuad"]
# A task of a thread's loop, whatever runs in it.
TASKS = ("ThreadControllerImpl::RunTask", "ThreadPool_RunTask")


def trace(driver, seconds):
    """The trace events of every process of the browser over the next `seconds`."""
    address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
    with urllib.request.urlopen(f"http://{address}/json/version", timeout=10) as answer:
        url = json.load(answer)["webSocketDebuggerUrl"]
    events = []

    async def record():
        async with trio_websocket.open_websocket_url(url, max_message_size=1 << 28) as socket:
            await socket.send_message(json.dumps({"id": 1, "method": "Tracing.start", "params": {
                "traceConfig": {"includedCategories": CATEGORIES,
                                "recordMode": "recordContinuously"},
                "transferMode": "ReportEvents"}}))
            await trio.sleep(seconds)
            await socket.send_message(json.dumps({"id": 2, "method": "Tracing.end"}))
            while True:
                message = json.loads(await socket.get_message())
                if message.get("method") == "Tracing.dataCollected":
                    events.extend(message["params"]["value"])
                elif message.get("method") == "Tracing.tracingComplete":
                    return
    trio.run(record)
    return events


def per_second(events, seconds):
    """{(process, thread, event): (ms per second, count per second)} of the complete events,
    for EVENTS and each thread's tasks."""
    threads, processes = {}, {}
    for e in events:
        if e.get("ph") == "M" and e["name"] == "thread_name":
            threads[(e["pid"], e["tid"])] = e["args"]["name"]
        elif e.get("ph") == "M" and e["name"] == "process_name":
            processes[e["pid"]] = e["args"]["name"]
    spent, count = collections.Counter(), collections.Counter()
    for e in events:
        if e.get("ph") == "X" and (e["name"] in EVENTS or e["name"] in TASKS):
            name = "tasks" if e["name"] in TASKS else e["name"]
            key = (processes.get(e["pid"], str(e["pid"])),
                   threads.get((e["pid"], e["tid"]), str(e["tid"])), name)
            spent[key] += e.get("dur", 0)
            count[key] += 1
    return {key: (spent[key] / 1000 / seconds, count[key] / seconds) for key in spent}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--save", help="a folder for the two traces")
    options = parser.parse_args()

    anchor_dir = tempfile.mkdtemp(prefix="veltora-anchor-")
    with open(os.path.join(anchor_dir, "index.html"), "w", encoding="utf-8") as f:
        f.write(web_page.ANCHOR_PAGE)
    figures = {}
    for name, folder in (("page", options.site), ("anchor", anchor_dir)):
        server = web_page.Server(folder)
        chromium = browser.Browser()
        try:
            driver = chromium.driver
            if name == "page":
                web_page.open_centre_star(driver, server.url, 0, 1000 / 60)
            else:
                driver.get(server.url)
                driver.execute_script("startTicks();")
            events = trace(driver, options.seconds)
        finally:
            chromium.close()
            server.close()
        if options.save:
            with open(os.path.join(options.save, f"{name}-trace.json"), "w",
                      encoding="utf-8") as f:
                json.dump(events, f)
        figures[name] = per_second(events, options.seconds)

    page, anchor = figures["page"], figures["anchor"]
    print(f"ms per second (and per second) over {options.seconds:.0f} s: page | anchor")
    for key in sorted(set(page) | set(anchor), key=lambda k: -page.get(k, anchor.get(k))[0]):
        p, a = page.get(key, (0.0, 0.0)), anchor.get(key, (0.0, 0.0))
        if max(p[0], a[0]) >= 0.5:
            print(f"  {' / '.join(key)}: {p[0]:.1f} ({p[1]:.0f}) | {a[0]:.1f} ({a[1]:.0f})")


if __name__ == "__main__":
    main()
