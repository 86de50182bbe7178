#!/usr/bin/python3
"""The web page in headless Chromium: the replay hook against the native veltora-replay, and
the game played on the page's desktop, checked on screenshots as the Qt tests check theirs.

    page_test.py --site SITE --replay BUILD/tools/replay/veltora-replay
                 --scripts DIR... [unittest options]

SITE is the page's folder: BUILD-WEB/web/site, or where `cmake --install BUILD-WEB` put it.
"""
import argparse
import glob
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402 (after the path it is found on)
from fontTools.ttLib import TTFont  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

OPTIONS = None
START = "2024-07-04T12:00:00"

BLACK = (0, 0, 0)
RED = (0xFF, 0, 0)
BLUE = (0, 0, 0xFF)
LIME = (0, 0xFF, 0)
YELLOW = (0xFF, 0xFF, 0)
GREY = (0x80, 0x80, 0x80)
MONEY_GREEN = (0xC0, 0xDC, 0xC0)
SKY_BLUE = (0xA6, 0xCA, 0xF0)
BEVEL_LIGHT = (0xFF, 0xFF, 0xFF)
BEVEL_SHADOW = (0xA0, 0xA0, 0xA0)
BUTTON_FACE = (0xEF, 0xEF, 0xEF)

site = None
chromium = None


def setUpModule():
    global site, chromium
    site = browser.Site(OPTIONS.site)
    chromium = browser.Browser()


def tearDownModule():
    chromium.close()
    site.close()


def run_js(script, *args):
    return chromium.driver.execute_script(script, *args)


def run_async_js(script, *args):
    """Runs `script`, which ends by calling done(value)."""
    return chromium.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];\n" + script, *args)


def wait_until(condition, timeout=10.0, what="the condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


def open_page():
    """A fresh page, once the title window shows."""
    chromium.driver.set_script_timeout(120)
    chromium.driver.get(site.url)
    wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
               what="the title window's first frame")


def rect_of(name):
    """The element's box on the page: left, top, width, height."""
    r = run_js("const r = document.querySelector(`[data-name='${arguments[0]}']`)"
               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", name)
    return tuple(round(v) for v in r)


def client_origin(form):
    left, top, _, _ = rect_of_client(form)
    return left, top


def rect_of_client(form):
    r = run_js("const r = document.querySelector(`.window[data-name='${arguments[0]}'] > .client`)"
               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", form)
    return tuple(round(v) for v in r)


def window_state(form):
    return run_js("const w = document.querySelector(`.window[data-name='${arguments[0]}']`);"
                  "return {shown: !w.hidden, front: w.classList.contains('front'),"
                  "        rect: (r => [r.left, r.top, r.width, r.height])(w.getBoundingClientRect())};",
                  form)


def start_race_at_1000():
    """The measuring tool's page (its hook tells of every tick) with a run started at
    distance 1000, the 50 ms pace."""
    chromium.driver.get(site.url + "?distance=1000")
    wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
               what="the title window's first frame")
    click("Form1.Button1")
    click("frmMain.btnstart")


def click(name):
    chromium.driver.find_element("css selector", f"[data-name='{name}']").click()


def click_at(x, y):
    """A press and release of the mouse at a point of the page."""
    actions = ActionBuilder(chromium.driver)
    actions.pointer_action.move_to_location(x, y)
    actions.pointer_action.click()
    actions.perform()


def centre_of(name):
    left, top, width, height = rect_of(name)
    return left + width // 2, top + height // 2


def count_inside(image, rect, colour):
    left, top, width, height = rect
    return sum(1 for x in range(left, left + width) for y in range(top, top + height)
               if image.getpixel((x, y)) == colour)


FONT_FACE = re.compile(r'@font-face\s*\{[^}]*font-family:\s*"([^"]+)";\s*font-weight:\s*(\d+);'
                       r'[^}]*url\(([^)]+)\)')


def faces_of_the_page():
    """{(family, weight): the characters its file on the site holds}, from page.css."""
    with open(os.path.join(OPTIONS.site, "page.css"), encoding="utf-8") as f:
        css = f.read()
    faces = {}
    for family, weight, url in FONT_FACE.findall(css):
        with TTFont(os.path.join(OPTIONS.site, url)) as font:
            faces[(family, int(weight))] = {chr(code) for code in font.getBestCmap()}
    return faces


def characters_without_a_glyph():
    """Each text on the page with the characters that no face of its font list holds: the
    browser would show those in a font of its own choosing, not the desktop's."""
    shown = run_js("""
        const texts = [];
        for (const e of document.querySelectorAll('body *')) {
          const own = [...e.childNodes].filter(n => n.nodeType === Node.TEXT_NODE)
                                       .map(n => n.textContent).join('').trim();
          if (own && e.getClientRects().length > 0) {
            const s = getComputedStyle(e);
            texts.push([own, s.fontFamily.split(',').map(f => f.replace(/"/g, '').trim()),
                        +s.fontWeight]);
          }
        }
        return texts;""")
    faces = faces_of_the_page()

    def held_by(family, weight):
        weights = [w for f, w in faces if f == family]
        return faces[(family, min(weights, key=lambda w: abs(w - weight)))] if weights else set()

    missing = []
    for text, families, weight in shown:
        held = set().union(*(held_by(family, weight) for family in families))
        lacking = sorted(set(text) - held - {" "})
        if lacking:
            missing.append((text, families, "".join(lacking)))
    return missing


def open_box_text():
    return run_js("const t = document.querySelector('.box .box-text'); return t && t.textContent;")


class ReplayHook(unittest.TestCase):
    """veltora.replay on the page prints what the native tool prints, byte for byte."""

    @classmethod
    def setUpClass(cls):
        open_page()

    def check_same(self, name, text, start=START):
        native = subprocess.run([OPTIONS.replay, "--start", start, "-"], input=text.encode(),
                                capture_output=True, timeout=120)
        page = run_async_js(
            "veltora.replay(arguments[0], arguments[1])"
            ".then(out => done([out, veltora.lastReplay]), e => done(['thrown', String(e)]))",
            text, start)
        self.assertNotEqual(page[0], "thrown", page)
        output, last = page
        with self.subTest(name):
            self.assertEqual(output.encode("utf-8"), native.stdout)
            self.assertEqual(last["errors"].encode("utf-8"), native.stderr)
            self.assertEqual(last["status"], native.returncode)

    def test_the_scenario_scripts(self):
        paths = sorted(p for d in OPTIONS.scripts for p in glob.glob(os.path.join(d, "*.txt")))
        self.assertTrue(paths, "no scenario scripts found")
        for path in paths:
            with open(path, encoding="utf-8") as f:
                self.check_same(os.path.basename(path), f.read())

    def test_bad_scripts_and_a_start_in_another_year(self):
        cases = {
            "unknown command": "jump 10\n",
            "unknown control": "click Form1.NoSuchButton\n",
            "ok without a box": "click Form1.Button1\nok\ndump\n",
            "empty": "",
        }
        for name, text in cases.items():
            self.check_same(name, text)
        run = "click Form1.Button1\nclick frmMain.btnstart\nwait 6000\ndump\n"
        self.check_same("leap day", run, start="2028-02-29T23:59:58")
        # Past the 32-bit seconds of the browser's C library, up to the clock's end.
        self.check_same("2100", run, start="2100-03-01T00:00:00")
        self.check_same("the clock's end", run, start="9999-12-31T23:59:57")

    def test_a_replay_leaves_the_game_on_the_page_alone(self):
        before = window_state("Form1")
        run_async_js("veltora.replay('close Form1\\n', arguments[0]).then(done)", START)
        self.assertEqual(window_state("Form1"), before)
        self.assertTrue(before["shown"])


class TitleWindow(unittest.TestCase):
    def test_loads_without_errors_and_shows_the_title_with_its_squares_turning_blue(self):
        chromium.driver.get_log("browser")  # what earlier pages said
        open_page()
        start = chromium.screenshot()
        self.assertEqual(chromium.console_errors(), [])
        # Everything the page loaded came from the site itself.
        loaded = run_js("return performance.getEntriesByType('resource').map(r => r.name);")
        self.assertIn(site.url + "veltora-module.wasm", loaded)
        self.assertEqual([url for url in loaded if not url.startswith(site.url)], [])
        self.assertEqual(characters_without_a_glyph(), [])
        state = window_state("Form1")
        self.assertTrue(state["shown"] and state["front"])
        left, top, width, height = rect_of_client("Form1")
        self.assertEqual((width, height), (410, 394))
        # The client area is centred on the desktop, to the pixel it is placed on.
        view_width, view_height = run_js("return [innerWidth, innerHeight];")
        self.assertLessEqual(abs(left + width / 2 - view_width / 2), 1.5)
        self.assertLessEqual(abs(top + height / 2 - view_height / 2), 1.5)
        for state in ("frmMain", "frmkiroku"):
            self.assertFalse(window_state(state)["shown"])

        self.assertEqual(start.getpixel((left + 200, top + 200)), BLACK)
        squares = ["Form1.Panel10", "Form1.Panel20", "Form1.Panel33", "Form1.Panel40"]
        for square in squares:
            self.assertEqual(start.getpixel(centre_of(square)), RED, square)
        # Letters straight on the black: some lime, mostly black, no lime box.
        caption = rect_of("Form1.Label1")
        area = caption[2] * caption[3]
        lime = count_inside(start, caption, LIME)
        self.assertGreater(lime, area / 20)
        self.assertLess(lime, area / 2)
        self.assertEqual(start.getpixel(caption[:2]), BLACK)
        self.assertGreaterEqual(caption[3], 48)
        self.assertLess(caption[3], 80)

        # The title's timer: the squares turn blue at its first tick, then the frame goes on.
        def squares_are(colour):
            shot = chromium.screenshot()
            return all(shot.getpixel(centre_of(s)) == colour for s in squares)
        wait_until(lambda: squares_are(BLUE), what="the squares to turn blue")
        wait_until(lambda: not squares_are(BLUE), what="the frame to cycle on")


class Time(unittest.TestCase):
    def setUp(self):
        # A tab of its own: one that has been frozen does not paint again.
        self.first_tab = chromium.driver.current_window_handle
        chromium.driver.switch_to.new_window("tab")

    def tearDown(self):
        chromium.driver.close()
        chromium.driver.switch_to.window(self.first_tab)

    def test_a_frozen_tab_resumes_with_one_late_tick_and_no_burst(self):
        # The measuring tool's page, whose hook tells how late each tick fires.
        chromium.driver.get(site.url + "?distance=1000")
        wait_until(lambda: run_js("return window.veltora && veltora.tickLateness.length >= 1;"),
                   what="the title's first tick")
        seen = run_js("return veltora.tickLateness.length;")
        # As the browser does to a tab in the background: no timer runs for two seconds,
        # four of the title's 500 ms ticks.
        chromium.driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        time.sleep(2.0)
        chromium.driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})
        time.sleep(0.3)
        after = run_js("return veltora.tickLateness;")[seen:]
        self.assertEqual(len(after), 1, after)
        self.assertGreater(after[0], 1000)


class HeldWrites(unittest.TestCase):
    """A desktop of its own, driven as the backend drives it: the writes of an event wait for
    a tick due within 2 ms and go with its writes; nothing waits longer than 4 ms, and anything
    else that touches the page writes them first."""

    # The desktop each case drives, on an area of its own: a window (id 1) with a panel
    # (id 2); endDesktop() takes it away.
    DESKTOP = """
                    const area = document.createElement('div');
                    document.body.append(area);
                    const desktop = new Desktop(area);
                    desktop.makeWindow(1, 'Test', 'test', 100, 100, 0, 0);
                    desktop.makeControl(2, 'Test.Panel1', 1, Desktop.PANEL, false);
                    const endDesktop = () => {
                      desktop.wakeUp = null;
                      desktop.clear();
                      area.remove();
                    };"""

    # Each case: the steps after one event's writes (a panel turned red), and whether the
    # panel is red after them. "sleep N": the backend sleeps N ms (-1: until input); "event":
    # it wakes up and turns the panel blue; "stall": 5 ms pass; anything else is a call of the
    # desktop made with the window's id.
    CASES = [
        (["sleep -1"], "red"),
        (["sleep 30"], "red"),
        (["sleep 1"], ""),
        (["sleep 0"], ""),
        (["sleep 1", "event", "sleep 30"], "blue"),
        (["sleep 1", "event", "sleep 1"], ""),
        (["sleep 1", "stall", "event", "sleep 1"], "blue"),
        (["sleep 1", "showWindow"], "red"),
        (["sleep 1", "hideWindow"], "red"),
        (["sleep 1", "clear"], "red"),
    ]

    def setUp(self):
        open_page()

    def test_writes_wait_for_a_tick_due_at_once_and_no_longer(self):
        for steps, colour in self.CASES:
            with self.subTest(steps=steps):
                shown, drawn = run_js(self.DESKTOP + """
                    const panel = desktop.elements.get(2);
                    desktop.showWindow(1);
                    let written = false;
                    const event = () => {
                      desktop.wakeUp = () => {};
                      desktop.wake();
                      if (!written) {
                        desktop.whenWritten(() => { written = true; });
                      }
                    };
                    event();
                    desktop.setColour(2, 0xff0000);
                    for (const step of arguments[0]) {
                      const [what, ms] = step.split(' ');
                      if (what === 'sleep') {
                        desktop.sleep(Number(ms), () => {});
                      } else if (what === 'event') {
                        event();
                        desktop.setColour(2, 0x0000ff);
                      } else if (what === 'stall') {
                        const until = performance.now() + 5;
                        while (performance.now() < until) {}
                      } else {
                        desktop[what](1);
                      }
                    }
                    const seen = [panel.style.backgroundColor, written];
                    endDesktop();
                    return seen;""", steps)
                expected = {"red": "rgb(255, 0, 0)", "blue": "rgb(0, 0, 255)", "": ""}[colour]
                self.assertEqual(shown, expected)
                # The measuring hook's frame is asked for once the writes are on the page.
                self.assertEqual(drawn, expected != "")

    # Each case: writes made outside the backend's events, then the writes of three events
    # held together (each event's list of calls of the desktop on the panel), and the panel's
    # style after them: [left, top, width, height, visibility, background]. The last write
    # of each kind shows, whatever came before it.
    LAST_WRITES = [
        ([], [[["setColour", 0xff0000]], [["setColour", 0x0000ff]], [["setColour", 0xff0000]]],
         ["", "", "", "", "", "rgb(255, 0, 0)"]),
        ([["setColour", 0xff0000]], [[["setColour", 0x0000ff]], [["setColour", 0xff0000]]],
         ["", "", "", "", "", "rgb(255, 0, 0)"]),
        ([["setColour", 0xff0000]], [[["setColour", -1]]], ["", "", "", "", "", "transparent"]),
        ([["setVisible", False]], [[["setVisible", True]], [["setVisible", False]]],
         ["", "", "", "", "hidden", ""]),
        ([["setVisible", False]], [[["setVisible", False]], [["setVisible", True]]],
         ["", "", "", "", "", ""]),
        ([["place", -30, 5, 10, 20, False]], [[["place", -30, 6, 10, 20, True]]],
         ["-30px", "6px", "auto", "auto", "", ""]),
        ([["place", 1, 2, 3, 4, True]],
         [[["place", 1, 2, 3, 4, False]], [["setVisible", False]],
          [["place", 0, 2, 3, 5, False], ["setColour", 0x00ff00]]],
         ["0px", "2px", "3px", "5px", "hidden", "rgb(0, 255, 0)"]),
    ]

    def test_the_last_write_of_each_kind_shows(self):
        for before, events, expected in self.LAST_WRITES:
            with self.subTest(before=before, events=events):
                shown = run_js(self.DESKTOP + """
                    desktop.showWindow(1);
                    const [before, events] = arguments;
                    for (const [method, ...args] of before) {
                      desktop[method](2, ...args);
                    }
                    for (const calls of events) {
                      desktop.wakeUp = () => {};
                      desktop.wake();
                      for (const [method, ...args] of calls) {
                        desktop[method](2, ...args);
                      }
                      desktop.sleep(1, () => {});
                    }
                    desktop.writeHeld();
                    const s = desktop.elements.get(2).style;
                    const shown = [s.left, s.top, s.width, s.height, s.visibility,
                                   s.backgroundColor];
                    endDesktop();
                    return shown;""", before, events)
                self.assertEqual(shown, expected)

    # Each case: the backend's sleep in ms, how long the writes it makes first take, and the
    # wake-up's latest instant after the sleep was asked for. A wake-up counted from after the
    # writes would come as much later as they took (sleep + writes, beyond that latest).
    WAKE_AFTER_SLOW_WRITES = [
        (200, 150, 300),  # the writes end before the tick is due
        (100, 200, 270),  # the tick falls due while they are made: woken as they end
    ]

    def test_a_wake_up_is_counted_from_when_it_was_asked_not_after_the_writes(self):
        for sleep_ms, writes_ms, latest in self.WAKE_AFTER_SLOW_WRITES:
            with self.subTest(sleep_ms=sleep_ms, writes_ms=writes_ms):
                woken = run_async_js(self.DESKTOP + """
                    const [sleepMs, writesMs] = arguments;
                    desktop.showWindow(1);
                    desktop.wakeUp = () => {};
                    desktop.wake();
                    desktop.write(2, Desktop.COLOUR, () => {
                      const until = performance.now() + writesMs;
                      while (performance.now() < until) {}
                    });
                    const asked = performance.now();
                    desktop.sleep(sleepMs, () => {
                      const woken = performance.now() - asked;
                      endDesktop();
                      done(woken);
                    });""", sleep_ms, writes_ms)
                self.assertGreaterEqual(woken, sleep_ms)
                self.assertLess(woken, latest)

    def test_a_wake_up_by_input_leaves_no_timeout_behind(self):
        # Input ends a sleep before its timeout: that timeout, left set, would end the next
        # sleep as early.
        woken = run_async_js(self.DESKTOP + """
            desktop.showWindow(1);
            desktop.wakeUp = () => {};
            desktop.wake();
            desktop.sleep(30, () => {});
            desktop.input(Desktop.CLICK, 2);
            desktop.nextInput();
            const asked = performance.now();
            desktop.sleep(200, () => {
              const woken = performance.now() - asked;
              endDesktop();
              done(woken);
            });""")
        self.assertGreaterEqual(woken, 200)

    def test_every_tick_of_the_race_is_followed_by_a_frame(self):
        # The measuring tool's page, whose hook asks for a frame once a tick's writes are on
        # the page: a write left held would leave its tick without one.
        start_race_at_1000()
        # "→" until the centre star shows: no "×" ends the run then.
        for _ in range(20):
            if run_js("return document.querySelector(\"[data-name='frmMain.hosi3']\")"
                      ".style.visibility !== 'hidden';"):
                break
            click("frmMain.Button2")
        wait_until(lambda: run_js("return veltora.tickIntervals.filter(i => i === 50).length;")
                   >= 120, what="120 ticks at the 50 ms pace")
        lateness, frames, written = run_js(
            "return [veltora.tickLateness, veltora.frameLateness, veltora.writtenLateness];")
        settled = len(lateness) - 10  # the last ones' frames may be still to come
        missing = [i for i in range(settled) if i >= len(frames) or frames[i] is None
                   or i >= len(written) or written[i] is None]
        self.assertEqual(missing, [])
        early = [i for i in range(settled) if frames[i] < lateness[i]]
        self.assertEqual(early, [])
        # The hook's writes come after the tick's handler and before the frame they go in.
        out_of_order = [i for i in range(settled)
                        if not lateness[i] <= written[i] <= frames[i]]
        self.assertEqual(out_of_order, [])


class Stacking(unittest.TestCase):
    """A desktop of its own: controls made in a window, each where it was placed and drawn
    over every control made before it, however the page lays them out."""

    # Each case: the controls made, in order, as [name, parent (0: the window), kind, left,
    # top, width, height]; then points of the client area and the control on top at each.
    CASES = [
        ("panels only", [["A", 0, "PANEL", 0, 0, 60, 60], ["B", 0, "PANEL", 40, 40, 60, 60],
                         ["C", 0, "PANEL", -20, 50, 40, 40]],
         [[10, 10, "A"], [50, 50, "B"], [10, 60, "C"], [45, 45, "B"], [90, 90, "B"]]),
        ("a label between panels", [["A", 0, "PANEL", 0, 0, 60, 60],
                                    ["L", 0, "LABEL", 20, 20, 60, 20],
                                    ["B", 0, "PANEL", 50, 0, 40, 60]],
         [[10, 10, "A"], [30, 25, "L"], [55, 25, "B"], [55, 50, "B"]]),
        ("panels in a panel, one beside it over them",
         [["A", 0, "PANEL", 10, 10, 80, 80], ["A1", "A", "PANEL", 5, 5, 30, 30],
          ["A2", "A", "PANEL", 20, 20, 30, 30], ["B", 0, "PANEL", 40, 40, 40, 40]],
         [[20, 20, "A1"], [35, 35, "A2"], [50, 50, "B"], [85, 20, "A"], [70, 85, "A"]]),
        ("a label made late in a panel",
         [["A", 0, "PANEL", 0, 0, 80, 80], ["A1", "A", "PANEL", 0, 0, 40, 40],
          ["B", 0, "PANEL", 60, 60, 40, 40], ["L", "A", "LABEL", 20, 20, 60, 60]],
         [[10, 10, "A1"], [30, 30, "L"], [70, 70, "B"], [70, 30, "L"], [5, 60, "A"]]),
    ]

    def setUp(self):
        open_page()

    def test_each_control_is_where_it_was_placed_and_over_those_made_before(self):
        for case, controls, points in self.CASES:
            with self.subTest(case=case):
                rects, on_top = run_js("""
                    const [controls, points] = arguments;
                    return (async () => {
                    const area = document.createElement('div');
                    document.body.append(area);
                    const desktop = new Desktop(area);
                    desktop.makeWindow(1, 'Test', 'test', 120, 120, 0, 0);
                    const ids = new Map();
                    for (const [name, parent, kind, left, top, width, height] of controls) {
                      const id = ids.size + 2;
                      ids.set(name, id);
                      desktop.makeControl(id, 'Test.' + name, parent ? ids.get(parent) : 1,
                                          Desktop[kind], false);
                      desktop.place(id, left, top, width, height, false);
                      // A face of its own for each, to tell them apart in a panel's picture.
                      desktop.setColour(id, 0x808080 + id);
                      desktop.setText(id, name);
                    }
                    desktop.showWindow(1);
                    await null;  // the panels' pictures are drawn
                    const client = desktop.elements.get(1).getBoundingClientRect();
                    const rects = controls.map(([name]) => {
                      const r = desktop.elements.get(ids.get(name)).getBoundingClientRect();
                      return [r.left - client.left, r.top - client.top, r.width, r.height];
                    });
                    // A panel drawing its plain child panels into its picture takes the
                    // pointer for them: the one on top is the one whose face shows there.
                    const drawnAt = (panel, x, y) => {
                      const picture = panel.querySelector(':scope > .panel-picture');
                      if (!picture) {
                        return null;
                      }
                      const box = picture.getBoundingClientRect();
                      const [r, g, b, a] = picture.getContext('2d')
                          .getImageData(x - box.left, y - box.top, 1, 1).data;
                      const child = [...ids].find(
                          ([, id]) => 0x808080 + id === (r << 16 | g << 8 | b));
                      return a === 0 ? null : child ? desktop.elements.get(child[1]) : picture;
                    };
                    const onTop = points.map(([x, y]) => {
                      const hit = document.elementFromPoint(client.left + x, client.top + y)
                                      .closest('[data-name]');
                      const drawn = drawnAt(hit, client.left + x, client.top + y);
                      return (drawn || hit).dataset.name?.slice(5) ?? 'a pixel of no face';
                    });
                    desktop.clear();
                    area.remove();
                    return [rects, onTop];
                    })();""", controls, points)
                # In the client area: a control in a panel is placed from the panel's corner.
                placed = {}
                for name, parent, _, left, top, width, height in controls:
                    x, y = placed[parent][:2] if parent else (0, 0)
                    placed[name] = [x + left, y + top, width, height]
                self.assertEqual(rects, [placed[name] for name, *_ in controls])
                self.assertEqual(on_top, [name for *_, name in points])


# A desktop of its own with controls made in its window as the backend makes them, for the
# panels' pictures. `controls` as in Stacking, each with its colour (-1: none), caption and
# font ([family, pixel size, style bits, colour]); `writes` come after the first drawing:
# [name, "colour", rgb], [name, "visible", bool], [name, "place", l, t, w, h], [name, "text", s],
# and ["", "frame"], which waits for the next frame (the writes before it drawn in one task).
# `then` is run on the desktop, its window and a map of names to elements, and gives the result.
PICTURE_DESKTOP = """
    const [controls, writes, then] = arguments;
    return (async () => {
      const area = document.createElement('div');
      area.style.cssText = 'position:fixed;left:0;top:0;width:400px;height:300px';
      document.body.append(area);
      const desktop = new Desktop(area);
      desktop.makeWindow(1, 'Test', 'test', 200, 160, 0, 0);
      const ids = new Map();
      for (const [name, parent, kind, left, top, width, height, colour, text, font] of controls) {
        const id = ids.size + 2;
        ids.set(name, id);
        desktop.makeControl(id, 'Test.' + name, parent ? ids.get(parent) : 1, Desktop[kind], false);
        desktop.place(id, left, top, width, height, false);
        desktop.setColour(id, colour);
        desktop.setText(id, text);
        desktop.setFont(id, ...font);
      }
      desktop.showWindow(1);
      await document.fonts.ready;
      await new Promise((frame) => requestAnimationFrame(frame));
      for (const [name, kind, ...values] of writes) {
        const id = ids.get(name);
        if (kind === 'frame') await new Promise((frame) => requestAnimationFrame(frame));
        if (kind === 'colour') desktop.setColour(id, values[0]);
        if (kind === 'visible') desktop.setVisible(id, values[0]);
        if (kind === 'place') desktop.place(id, ...values, false);
        if (kind === 'text') desktop.setText(id, values[0]);
      }
      await document.fonts.ready;
      await new Promise((frame) => requestAnimationFrame(frame));
      const named = new Map([...ids].map(([name, id]) => [name, desktop.elements.get(id)]));
      return new Function('desktop', 'client', 'named', then)(
          desktop, desktop.elements.get(1), named);
    })();"""

# Every panel's picture gives its children back to the browser, as it does with a child it
# cannot draw: their faces written into their styles, their elements shown.
GIVE_BACK = """
    for (const canvas of document.querySelectorAll('.panel-picture')) {
      const picture = PanelPicture.pictures.get(canvas.parentElement);
      if (picture.children.length > 0) {
        picture.release(picture.children[0]);
      }
    }"""


def drawn_both_ways(rect):
    """The screenshot of `rect` drawn by the panels' pictures, then by the browser once the
    pictures gave their children back, and the pixels the pictures still held then (none, as
    they draw no child): the second shot is taken without them, the browser's drawing alone."""
    shots = []
    for give_back in (False, True):
        if give_back:
            run_js(GIVE_BACK)
        run_js("return new Promise((f) => requestAnimationFrame(() => requestAnimationFrame(f)));")
        if give_back:
            left_drawn = run_js("""
                let drawn = 0;
                for (const canvas of document.querySelectorAll('.panel-picture')) {
                  const {data} = canvas.getContext('2d').getImageData(0, 0, canvas.width,
                                                                      canvas.height);
                  for (let i = 3; i < data.length; i += 4) drawn += data[i] !== 0;
                  canvas.style.visibility = 'hidden';
                }
                return new Promise((f) => requestAnimationFrame(() => requestAnimationFrame(
                    () => f(drawn))));""")
        left, top, width, height = rect
        shots.append(chromium.screenshot().crop((left, top, left + width, top + height)))
    return (*shots, left_drawn)


def differing_pixels(one, other):
    return sum(1 for a, b in zip(one.getdata(), other.getdata()) if a != b)


class PanelPictures(unittest.TestCase):
    """A panel draws its plain child panels into a picture of its own: they look as the
    browser draws them, hidden ones stay out of the accessibility tree and the pointer's
    way, and what the picture cannot draw the browser draws."""

    CAPTION = ["Noto Sans CJK JP", 64, 1, 0x000000]
    SMALL = ["DejaVu Sans", 12, 0, 0x000000]
    # The road's look: stripes and side panels under crosses, rings and stars that overlap
    # them and each other, captions larger than their panels (cut at the panel), a panel of
    # no colour, one hidden; then recoloured, moved, hidden, shown and written again.
    LOOKS = [
        ("as first drawn",
         [["P", 0, "PANEL", 0, 0, 200, 160, 0x808080, "", SMALL],
          ["S1", "P", "PANEL", 90, 0, 25, 40, 0xFFFFFF, "", SMALL],
          ["S2", "P", "PANEL", 90, 60, 25, 40, 0xFFFFFF, "", SMALL],
          ["H1", "P", "PANEL", 0, -1, 25, 30, 0xC0DCC0, "", SMALL],
          ["H2", "P", "PANEL", 175, 27, 25, 30, 0xA6CAF0, "", SMALL],
          ["X", "P", "PANEL", 50, 30, 100, 60, 0xFF0000, "×", CAPTION],
          ["O", "P", "PANEL", 120, 70, 100, 100, 0x0000FF, "●", ["Noto Sans CJK JP", 96, 1, 0]],
          ["T", "P", "PANEL", 10, 100, 80, 50, 0x808080, "★", ["Noto Sans CJK JP", 27, 1, 0]],
          ["N", "P", "PANEL", 30, 10, 40, 30, -1, "10", ["DejaVu Sans", 15, 3, 0x008000]]],
         []),
        ("after writes",
         None,
         [["S1", "visible", False], ["H1", "colour", 0xA6CAF0], ["X", "place", 40, 50, 100, 60],
          ["T", "text", "★×"], ["S1", "visible", True], ["S2", "visible", False],
          ["O", "colour", 0xFF0000]]),
        # Written over several frames: a child moved over another and back, one hidden and then
        # shown alone in its task, one recoloured twice in a task, one cut at the container's
        # edge. A picture drawn again where something changed only would have to clear the old
        # places and draw what lies over and under them, in order.
        ("moved, hidden and recoloured over frames",
         None,
         [["X", "place", 110, 40, 100, 60], ["H1", "colour", 0xFF0000], ["H1", "colour", 0xA6CAF0],
          ["", "frame"],
          ["O", "visible", False], ["S2", "place", 90, 10, 25, 40], ["T", "colour", 0x00FF00],
          ["", "frame"],
          ["X", "place", 50, 30, 100, 60], ["O", "visible", True], ["N", "colour", 0xFFFF00],
          ["", "frame"],
          ["S1", "visible", False], ["S1", "place", 0, 100, 25, 40],
          ["H2", "place", 175, 140, 25, 30],
          ["", "frame"],
          ["O", "place", 150, 120, 100, 100], ["T", "visible", False], ["S1", "visible", True],
          ["", "frame"],
          ["T", "visible", True]]),
        # The container under its picture loses its colour, or takes a caption: the picture
        # over it hides neither what shows through it nor the caption.
        ("over a container that loses its colour",
         None,
         [["P", "colour", -1], ["", "frame"], ["X", "place", 60, 40, 100, 60]]),
        ("over a container that takes a caption",
         None,
         [["P", "text", "×"], ["X", "visible", False], ["S2", "visible", False], ["", "frame"],
          ["P", "colour", 0x00FF00], ["O", "visible", False]]),
    ]

    def setUp(self):
        open_page()

    def test_the_pictures_draw_what_the_browser_draws(self):
        first = self.LOOKS[0][1]
        for look, controls, writes in self.LOOKS:
            with self.subTest(look=look):
                drawn = run_js(PICTURE_DESKTOP, controls or first, writes, """
                    return document.querySelectorAll('[data-drawn]').length;""")
                try:
                    self.assertEqual(drawn, len(first) - 1, "the children drawn into the picture")
                    by_pictures, by_browser, left_drawn = drawn_both_ways(
                        rect_of_client("Test"))
                    self.assertEqual(
                        run_js("return document.querySelectorAll('[data-drawn]').length;"), 0,
                        "every child given back")
                    self.assertEqual(left_drawn, 0, "pixels left in the picture")
                    self.assertEqual(differing_pixels(by_pictures, by_browser), 0)
                finally:
                    # The next look has the page to itself, whatever this one found.
                    run_js("for (const a of document.querySelectorAll('.window')) a.remove();")

    # Each case: the controls made, in order, and the names of those drawn into a picture.
    RULES = [
        ("plain panels in a panel", [["P", 0, "PANEL"], ["A", "P", "PANEL"], ["B", "P", "PANEL"]],
         ["A", "B"]),
        ("panels in the window itself", [["A", 0, "PANEL"], ["B", 0, "PANEL"]], []),
        ("a label first", [["P", 0, "PANEL"], ["L", "P", "LABEL"], ["A", "P", "PANEL"]], []),
        ("the panels before a button", [["P", 0, "PANEL"], ["A", "P", "PANEL"],
                                        ["K", "P", "BUTTON"], ["B", "P", "PANEL"]], ["A"]),
        ("a drawn panel that takes a control, and those after it, go back",
         [["P", 0, "PANEL"], ["A", "P", "PANEL"], ["B", "P", "PANEL"], ["C", "P", "PANEL"],
          ["B1", "B", "PANEL"]], ["A", "B1"]),
        ("an underlined caption and those after it go back",
         [["P", 0, "PANEL"], ["A", "P", "PANEL"], ["U", "P", "PANEL", "__", 4],
          ["B", "P", "PANEL"]], ["A"]),
        ("a caption of two lines and those after it go back",
         [["P", 0, "PANEL"], ["A", "P", "PANEL"], ["M", "P", "PANEL", "1\n2", 0]], ["A"]),
    ]

    def test_which_children_a_picture_draws(self):
        for case, made, expected in self.RULES:
            with self.subTest(case=case):
                controls = [[name, parent, kind, 10, 10, 60, 40, 0x808080, *(extra or ["", 0])]
                            for name, parent, kind, *extra in made]
                controls = [c[:8] + [c[8], ["DejaVu Sans", 12, c[9], 0]] for c in controls]
                drawn = run_js(PICTURE_DESKTOP, controls, [], """
                    const drawn = [...document.querySelectorAll('[data-drawn]')]
                        .map((e) => e.dataset.name.slice(5));
                    for (const a of document.querySelectorAll('.window')) a.remove();
                    return drawn;""")
                self.assertEqual(drawn, expected)

    def test_hidden_panels_stay_out_of_the_way_and_shown_ones_take_their_container_s_pointer(self):
        controls = [["P", 0, "PANEL", 0, 0, 200, 160, 0x808080, "", self.SMALL],
                    ["A", "P", "PANEL", 10, 10, 60, 60, 0xFF0000, "×", self.CAPTION],
                    ["B", "P", "PANEL", 100, 10, 60, 60, 0x0000FF, "", self.SMALL]]
        seen = run_js(PICTURE_DESKTOP, controls, [["A", "visible", False]], """
            const at = (name) => {
              const r = named.get(name).getBoundingClientRect();
              return document.elementFromPoint(r.left + 30, r.top + 30).dataset.name;
            };
            const result = {hiddenStyle: named.get('A').style.visibility, onA: at('A'),
                            onB: at('B'), rectB: named.get('B').offsetLeft,
                            text: client.closest('.window').innerText};
            for (const a of document.querySelectorAll('.window')) a.remove();
            return result;""")
        # What the program wrote stays readable, and the places are kept.
        self.assertEqual(seen["hiddenStyle"], "hidden")
        self.assertEqual(seen["rectB"], 100)
        # Neither takes the pointer: their panel does, which drew them.
        self.assertEqual((seen["onA"], seen["onB"]), ("Test.P", "Test.P"))
        # The hidden "×" is no text of the window's.
        self.assertNotIn("×", seen["text"])

    def test_the_race_s_road_drawn_by_its_picture_is_the_browser_s_drawing(self):
        for moment in (0.2, 0.6, 1.1):
            with self.subTest(moment=moment):
                start_race_at_1000()
                time.sleep(moment)
                # The page frozen (the game's writes dropped) while the shots are taken.
                run_js("Desktop.prototype.write = function () {};")
                by_pictures, by_browser, left_drawn = drawn_both_ways(rect_of("frmMain.dodai"))
                self.assertEqual(left_drawn, 0, "pixels left in the picture")
                self.assertEqual(differing_pixels(by_pictures, by_browser), 0)


class Recording(unittest.TestCase):
    """The page records its game; the recording, replayed by the native tool, shows what the
    page showed at each end of a run, also when the tab's timers were held back."""

    # What the end of a run shows: the distance as its box opens, then the record window.
    RECORD = ["frmkiroku.lblkiroku", "frmkiroku.lblsanketa", "frmkiroku.lblyonketa",
              "frmkiroku.lblhiduke"]
    SHOWN = ["frmMain.lblmetru"] + RECORD

    def setUp(self):
        # A tab of its own: one that has been frozen does not paint again.
        self.first_tab = chromium.driver.current_window_handle
        chromium.driver.switch_to.new_window("tab")
        open_page()

    def tearDown(self):
        chromium.driver.close()
        chromium.driver.switch_to.window(self.first_tab)

    def shown(self, names):
        # An empty label holds a space on the page, to keep its line.
        return {name: run_js(f"return document.querySelector(\"[data-name='{name}']\")"
                             ".textContent;").strip() for name in names}

    def freeze(self, seconds):
        """As the browser does to a tab in the background: no timer runs meanwhile."""
        chromium.driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        time.sleep(seconds)
        chromium.driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})

    def play_run(self):
        click("frmMain.btnstart")
        for _ in range(3):
            time.sleep(0.4)
            self.freeze(0.3)
        # Nobody steers: the first "×" in the left lane ends the run.
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        shown = self.shown(["frmMain.lblmetru"])
        chromium.driver.find_element("css selector", ".box .box-ok").click()
        wait_until(lambda: window_state("frmkiroku")["shown"], what="the record window")
        shown.update(self.shown(self.RECORD))
        click("frmkiroku.btnmodoru")
        wait_until(lambda: not window_state("frmkiroku")["shown"], what="the record to close")
        return shown

    def test_two_runs_in_a_tab_held_back_replay_as_they_were_shown(self):
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        live = [self.play_run()]
        # "戻る" brings the race window back.
        wait_until(lambda: window_state("frmMain")["front"], what="the race window again")
        live.append(self.play_run())
        # The race window over the title closes first, then the title ends the game.
        chromium.driver.find_element(
            "css selector", ".window[data-name='frmMain'] .close-box").click()
        wait_until(lambda: not window_state("frmMain")["shown"], what="the race window to hide")
        chromium.driver.find_element(
            "css selector", ".window[data-name='Form1'] .close-box").click()
        wait_until(lambda: run_js("return !document.getElementById('ended').hidden;"),
                   what="the page to say the game has ended")
        recording = run_js("return veltora.recording;")
        lines = recording.splitlines()
        self.assertRegex(lines[0], r"^game 1\.0\.0\.0 \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")
        self.assertEqual(lines[-1], "close Form1")
        for line in lines[1:]:
            self.assertRegex(line, r"^(wait \d+|hold \d+( \d+){0,2}|click \w+\.\w+|close \w+|raise \w+|ok)$")
        self.assertGreaterEqual(sum(line.startswith("hold ") for line in lines), 3, recording)
        # A dump where each box was closed: the box still shows what the run ended with.
        script = recording.replace("\nok\n", "\ndump\nok\n")
        replayed = subprocess.run([OPTIONS.replay, "-"], input=script.encode(),
                                  capture_output=True, timeout=60)
        self.assertEqual((replayed.returncode, replayed.stderr), (0, b""))
        dumps = replayed.stdout.decode("utf-8").split("--- t=")[1:]
        self.assertEqual(len(dumps), 2, recording)
        for shown, dump in zip(live, dumps):
            keys = dict(line.split("=", 1) for line in dump.splitlines()[1:])
            self.assertEqual({name: keys[name + ".Caption"] for name in self.SHOWN}, shown)
        runs = subprocess.run([OPTIONS.replay, "--runs", "-"], input=recording.encode(),
                              capture_output=True, timeout=60)
        listed = runs.stdout.decode().splitlines()
        self.assertEqual([line.split(" ")[1] for line in listed],
                         [shown["frmMain.lblmetru"] for shown in live])
        self.assertEqual(chromium.console_errors(), [])


class KeptGames(unittest.TestCase):
    """The page keeps each game in IndexedDB as the desktop keeps its files: a run is there
    after a reload, word for word what was recorded; a game file comes in by upload under the
    next free name its header gives, and what is not a whole recorded game is refused."""

    def games(self):
        return run_async_js("veltora.games.list().then(done);")

    def add(self, text):
        return run_async_js("veltora.games.add(arguments[0])"
                            ".then(done, (error) => done('refused: ' + error.message));", text)

    def test_a_run_is_kept_across_a_reload_and_a_game_file_comes_in_by_upload(self):
        open_page()
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        click("frmMain.btnstart")
        # Nobody steers: the first "×" in the left lane ends the run.
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        chromium.driver.find_element("css selector", ".box .box-ok").click()
        wait_until(lambda: window_state("frmkiroku")["shown"], what="the record window")
        run_async_js("veltora.games.written().then(() => done(true));")
        recording = run_js("return veltora.recording;")
        name = run_js("return veltora.games.current();")

        # The reloaded page's game is kept from its header on, beside the first.
        open_page()
        run_async_js("veltora.games.written().then(() => done(true));")
        after = self.games()
        self.assertIn(name, after)
        self.assertIn(run_js("return veltora.games.current();"), after)
        self.assertNotEqual(run_js("return veltora.games.current();"), name)
        stem = re.match(r"^(\d{8}-\d{6}-\d{3})(-\d+)?\.game$", name)
        self.assertIsNotNone(stem, name)
        kept = run_async_js("veltora.games.text(arguments[0]).then(done);", name)
        self.assertEqual(kept, recording)
        runs = subprocess.run([OPTIONS.replay, "--runs", "-"], input=kept.encode(),
                              capture_output=True, timeout=60)
        self.assertEqual((runs.returncode, len(runs.stdout.splitlines())), (0, 1), runs)

        added = self.add(kept)
        self.assertTrue(added.startswith(stem.group(1) + "-") and added not in after, added)
        self.assertEqual(run_async_js("veltora.games.text(arguments[0]).then(done);", added), kept)
        for refused in ["not a game\n", "# game 1.0.0.0\n", kept.rstrip("\n"), ""]:
            self.assertEqual(self.add(refused), "refused: not a recorded game", refused[:40])
        self.assertEqual(sorted(self.games()), sorted(after + [added]))
        self.assertEqual(chromium.console_errors(), [])


class BestRunsAndWatching(unittest.TestCase):
    """The best runs of the kept games, after a reload: B on the title window lists them best
    first, as the native tool finds them, each game replayed once and then remembered; the
    watch button plays the chosen game over the page's windows, paced at real time, the
    player's input shut out, the title bars saying so, and nothing of it kept."""

    def setUp(self):
        # A store of this test's games only: the staged page opens none.
        chromium.driver.set_script_timeout(120)
        chromium.driver.get(site.url + "?distance=1")
        wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
                   what="the staged page")
        run_async_js("const r = indexedDB.deleteDatabase('veltora');"
                     "r.onsuccess = () => done(true); r.onerror = () => done(false);")

    def play_run(self):
        click("frmMain.btnstart")
        # Nobody steers: the first "×" in the left lane ends the run.
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        distance = self.distance("#desktop")
        chromium.driver.find_element("css selector", ".box .box-ok").click()
        wait_until(lambda: window_state("frmkiroku")["shown"], what="the record window")
        click("frmkiroku.btnmodoru")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window again")
        return distance

    def distance(self, desktop):
        return run_js(f"return document.querySelector(\"{desktop} [data-name='frmMain.lblmetru']\")"
                      ".textContent.trim();")

    def in_front(self, form):
        return run_js("const w = document.querySelector(`#desktop .window[data-name='${arguments[0]}']`);"
                      "return !!w && !w.hidden && w.classList.contains('front');", form)

    def press_b(self):
        ActionChains(chromium.driver).send_keys("b").perform()

    def listed(self):
        return run_js("return [...document.querySelectorAll("
                      "\"#desktop .window[data-name='frmbest'] .listbox .line\")]"
                      ".map((line) => line.textContent);")

    def test_three_runs_listed_best_first_after_a_reload_and_one_game_watched(self):
        open_page()
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        distances = [self.play_run() for _ in range(3)]
        run_async_js("veltora.games.written().then(() => done(true));")
        played = run_js("return veltora.games.current();")
        recording = run_js("return veltora.recording;")

        open_page()
        # The title window has the keyboard; B is the application's key, not the form's.
        self.assertTrue(window_state("Form1")["front"])
        run_js("window.finders = 0; const find = veltora.runFinder;"
               "veltora.runFinder = () => { ++window.finders; return find(); };")
        self.press_b()
        wait_until(lambda: self.in_front("frmbest"), what="the best-runs window")
        wait_until(lambda: len(self.listed()) == 3, what="three runs listed")
        runs = subprocess.run([OPTIONS.replay, "--runs", "-"], input=recording.encode(),
                              capture_output=True, timeout=60)
        found = [line.split(" ") for line in runs.stdout.decode().splitlines()]
        self.assertEqual(len(found), 3, runs)
        best = sorted(found, key=lambda run: (-int(run[1]), run[2]))
        lines = self.listed()
        for rank, (line, (_, distance, ended)) in enumerate(zip(lines, best), start=1):
            when = ended.replace("-", "/").replace("T", " ")
            self.assertRegex(line.replace("\u2007", " "),
                             rf"^ {rank}位 +{distance}m  {re.escape(when)} +\d+:\d\d$")
        self.assertEqual(run_js("return window.finders;"), 1)
        self.assertIn("selected", run_js(
            "return document.querySelector(\"[data-name='frmbest.lstkiroku'] .line\").className;"))
        self.save_screenshot("best-runs")

        # Listed again, the games are not replayed again.
        chromium.driver.find_element(
            "css selector", ".window[data-name='frmbest'] .close-box").click()
        wait_until(lambda: window_state("Form1")["front"], what="the title window again")
        self.press_b()
        wait_until(lambda: self.in_front("frmbest"), what="the best-runs window again")
        self.assertEqual(self.listed(), lines)
        self.assertEqual(run_js("return window.finders;"), 1)

        # The list has the keyboard: the arrows choose the line below and above.
        def selected():
            return run_js("return [...document.querySelectorAll("
                          "\"[data-name='frmbest.lstkiroku'] .line\")]"
                          ".findIndex((line) => line.classList.contains('selected'));")
        self.assertEqual(run_js("return document.activeElement.dataset.name;"), "frmbest.lstkiroku")
        for key, line in [(Keys.ARROW_DOWN, 1), (Keys.ARROW_DOWN, 2), (Keys.ARROW_DOWN, 2),
                          (Keys.ARROW_UP, 1), (Keys.ARROW_UP, 0), (Keys.ARROW_UP, 0)]:
            ActionChains(chromium.driver).send_keys(key).perform()
            wait_until(lambda: selected() == line, what=f"line {line} selected")

        # The second line chosen, then watched: the game it is in, from start-up to its end.
        lines_before = run_async_js("veltora.games.list().then(done);")
        run_js("document.querySelectorAll(\"[data-name='frmbest.lstkiroku'] .line\")[1].click();")
        wait_until(lambda: "selected" in run_js(
            "return document.querySelectorAll(\"[data-name='frmbest.lstkiroku'] .line\")[1]"
            ".className;"), what="the second line selected")
        click("frmbest.btnmiru")
        wait_until(lambda: run_js("return veltora.watching;"), what="the watch to begin")
        wait_until(lambda: run_js("return document.querySelector("
                                  "\"#watching .window[data-name='Form1']:not([hidden])\");"),
                   what="the watched title window")
        captions = run_js("return [...document.querySelectorAll('#watching .window .caption')]"
                          ".map((c) => c.textContent);")
        self.assertTrue(captions and all(c.endswith("（再生中）") for c in captions), captions)
        self.save_screenshot("watching")
        # The player's clicks reach neither the watched game nor the one behind it.
        left, top, width, height = run_js(
            "const r = document.querySelector(\"#watching .window[data-name='Form1']\")"
            ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];")
        click_at(round(left + width / 2), round(top + height / 2))
        # Each end of a run as the player saw it: the box, over the distance reached.
        seen = []
        box_shown = False
        deadline = time.monotonic() + 120
        while run_js("return veltora.watching;") and time.monotonic() < deadline:
            box = run_js("return !!document.querySelector('#watching .box');")
            if box and not box_shown:
                seen.append(self.distance("#watching"))
            box_shown = box
            time.sleep(0.02)
        self.assertFalse(run_js("return veltora.watching;"), "the watch never ended")
        self.assertEqual(seen, distances)
        self.assertTrue(run_js("return document.getElementById('watching').hidden;"))
        self.assertEqual(run_async_js("veltora.games.list().then(done);"), lines_before)
        self.assertIn(played, lines_before)
        # The game behind takes the player's input again.
        self.assertFalse(window_state("frmMain")["shown"])
        self.assertTrue(self.in_front("frmbest"))
        chromium.driver.find_element(
            "css selector", ".window[data-name='frmbest'] .close-box").click()
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window after the watch")
        self.assertEqual(chromium.console_errors(), [])

    def test_a_watch_refused_or_closed_leaves_the_page_as_it_was(self):
        open_page()
        start = "2026-12-26T14:03:07.250+00:00"
        for text in ["not a game\n", f"game 1.0.0.0 {start}\nclick Nowhere.Button9\n"]:
            with self.subTest(text=text):
                self.assertFalse(run_async_js(
                    "veltora.watch(arguments[0]).then(() => done(veltora.watching));", text))
                self.assertTrue(run_js("return document.getElementById('watching').hidden;"))
        # A game frozen for an hour after its first run started: closing a watched window
        # ends the watch, as it ends the desktop's watcher.
        run_js("window.watched = veltora.watch(arguments[0]);",
               f"game 1.0.0.0 {start}\nclick Form1.Button1\nwait 100\nclick frmMain.btnstart\n"
               "hold 3600000\nwait 1\n")
        wait_until(lambda: run_js("return document.querySelector("
                                  "\"#watching .window[data-name='frmMain']:not([hidden])\");"),
                   what="the watched race window")
        chromium.driver.find_element(
            "css selector", "#watching .window[data-name='frmMain'] .close-box").click()
        self.assertFalse(run_async_js("watched.then(() => done(veltora.watching));"))
        self.assertTrue(run_js("return document.getElementById('watching').hidden;"))
        self.assertEqual(run_js("return document.querySelectorAll('#watching .window').length;"), 0)
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")

    def test_watching_at_a_speed_takes_its_part_of_the_game_and_the_player_chooses_it(self):
        open_page()
        # A second on the title, then two of a run: the windows change all along.
        game = ("game 1.0.0.0 2026-12-26T14:03:07.250+00:00\nwait 1000\nclick Form1.Button1\n"
                "wait 1000\nclick frmMain.btnstart\nwait 2000\nclose Form1\n")
        part = {}
        for speed in (1, 4):
            run_async_js("veltora.watch(arguments[0], arguments[1]).then(() => done(true));",
                         game, speed)
            watched = run_js("return veltora.lastWatch;")
            self.assertEqual(watched["speed"], speed)
            self.assertGreaterEqual(watched["gameMs"], 3900, watched)
            part[speed] = watched["watchedMs"] / watched["gameMs"]
        # Paced by what the page measured itself: never ahead of the game, and at ×4 about a
        # quarter of the time ×1 took.
        self.assertGreaterEqual(part[1], 0.99, part)
        self.assertTrue(0.2 <= part[4] / part[1] <= 0.4, part)

        # The player's choice, "速さ", beside the watched game: it has the keyboard's focus
        # while the watch lasts, starts at the speed last used, and an arrow key makes it ×8.
        run_js("window.watched = veltora.watch(arguments[0]);", game)
        wait_until(lambda: run_js("return !document.getElementById('watch-speed-bar').hidden;"),
                   what="the speed choice")
        self.assertEqual(run_js("return document.querySelector('label[for=watch-speed]')"
                                ".textContent;"), "速さ")
        self.assertEqual(run_js("return document.activeElement.id;"), "watch-speed")
        self.assertEqual(run_js("return document.getElementById('watch-speed').value;"), "4")
        press(Keys.ARROW_DOWN)
        self.assertEqual(run_js("return document.getElementById('watch-speed').value;"), "8")
        self.assertTrue(run_async_js("watched.then(() => done(true));"))
        watched = run_js("return veltora.lastWatch;")
        self.assertEqual(watched["speed"], 8)
        self.assertLess(watched["watchedMs"] / watched["gameMs"], part[4], watched)
        self.assertTrue(run_js("return document.getElementById('watch-speed-bar').hidden;"))
        self.assertNotEqual(run_js("return document.activeElement.id;"), "watch-speed")
        self.assertEqual(chromium.console_errors(), [])

    def save_screenshot(self, name):
        folder = os.environ.get("VELTORA_SCREENSHOTS")
        if folder:
            chromium.screenshot().save(os.path.join(folder, name + ".png"))


class PlayingTheGame(unittest.TestCase):
    def setUp(self):
        open_page()

    def test_a_whole_run_from_the_title_to_the_record_and_back(self):
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        self.assertTrue(window_state("Form1")["shown"])
        race = window_state("frmMain")["rect"]
        title = window_state("Form1")["rect"]
        self.assertLessEqual(abs((race[0] + race[2] / 2) - (title[0] + title[2] / 2))
                             + abs((race[1] + race[3] / 2) - (title[1] + title[3] / 2)), 2)
        left, top, width, height = rect_of_client("frmMain")
        self.assertEqual((width, height), (407, 466))

        road = chromium.screenshot()
        self.assertEqual(road.getpixel((left + 100, top + 100)), GREY)
        for edge, colour in [("hasi1", MONEY_GREEN), ("hasi2", SKY_BLUE), ("hasi13", MONEY_GREEN),
                             ("hasi14", MONEY_GREEN), ("hasi15", SKY_BLUE),
                             ("hasi25", SKY_BLUE)]:
            self.assertEqual(road.getpixel(centre_of("frmMain." + edge)), colour, edge)
        # The control bar: a raised panel of the button face colour, the distance on it.
        bar = rect_of("frmMain.btn")
        self.assertEqual(road.getpixel(bar[:2]), BEVEL_LIGHT)
        self.assertEqual(road.getpixel((left + 406, top + 465)), BEVEL_SHADOW)
        self.assertEqual(road.getpixel((bar[0] + 5, bar[1] + 5)), BUTTON_FACE)
        self.assertGreater(count_inside(road, rect_of("frmMain.lblmetru"), BLACK), 10)

        click("frmMain.btnstart")
        self.assertEqual(run_js("return document.querySelector(\"[data-name='frmMain.btnstart']\")"
                                ".textContent;"), "一時停止")
        # Nobody steers: the first "×" in the left lane ends the run.
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        self.assertEqual(open_box_text(), "終了！")
        self.assertEqual(characters_without_a_glyph(), [])
        self.assertFalse(window_state("frmkiroku")["shown"])
        distance = run_js("return document.querySelector(\"[data-name='frmMain.lblmetru']\")"
                          ".textContent;")
        self.assertTrue(distance.isdigit())

        # The title's timer goes on ticking inside the box's loop.
        def title_frame():
            return run_js("return [...document.querySelectorAll(\"[data-name^='Form1.Panel']\")]"
                          ".map(p => p.style.backgroundColor).join();")
        frame = title_frame()
        wait_until(lambda: title_frame() != frame, what="the title's frame to move on")
        wait_until(lambda: title_frame() != frame and title_frame() != frame,
                   what="another frame")
        # Nothing under the box takes a click.
        chromium.driver.execute_script(
            "document.querySelector(\"[data-name='frmMain.btnstart']\").click();")
        time.sleep(0.2)
        self.assertEqual(open_box_text(), "終了！")

        chromium.driver.find_element("css selector", ".box .box-ok").click()
        wait_until(lambda: window_state("frmkiroku")["front"], what="the record window")
        self.assertIsNone(open_box_text())
        # Centred over the title, as the race window was, at its size.
        self.assertEqual(rect_of_client("frmkiroku")[2:], (407, 466))
        self.assertEqual(window_state("frmkiroku")["rect"], window_state("frmMain")["rect"])
        record = chromium.screenshot()
        self.assertGreater(count_inside(record, rect_of("frmkiroku.lblkiroku"), RED), 200)
        self.assertEqual(run_js("return document.querySelector(\"[data-name='frmkiroku.lblkiroku']\")"
                                ".textContent;").isdigit(), True)
        self.assertEqual(characters_without_a_glyph(), [])

        click("frmkiroku.btnmodoru")
        wait_until(lambda: not window_state("frmkiroku")["shown"], what="the record to close")
        self.assertTrue(window_state("frmMain")["front"])
        self.assertEqual(chromium.console_errors(), [])

    def test_a_four_digit_run_shows_its_record_in_red_on_black(self):
        # The record window's elements are made at its first show, after the run's end has
        # recoloured it: they start with the colours of then.
        start_race_at_1000()
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        chromium.driver.find_element("css selector", ".box .box-ok").click()
        wait_until(lambda: window_state("frmkiroku")["front"], what="the record window")
        record = chromium.screenshot()
        board = rect_of("frmkiroku.dodai")
        self.assertEqual(record.getpixel((board[0] + 3, board[1] + 3)), BLACK)
        distance = run_js("return document.querySelector(\"[data-name='frmkiroku.lblyonketa']\")"
                          ".textContent;")
        self.assertEqual(len(distance), 4, distance)
        for label in ("frmkiroku.lblyonketa", "frmkiroku.lblbun", "frmkiroku.btnmodoru"):
            self.assertGreater(count_inside(record, rect_of(label), RED), 20, label)
        # The three-digit label, empty and underlined in yellow, draws nothing at all.
        self.assertEqual(count_inside(record, rect_of_client("frmkiroku"), YELLOW), 0)
        self.assertEqual(characters_without_a_glyph(), [])


class Windows(unittest.TestCase):
    def setUp(self):
        open_page()

    def drag_title_bar(self, form, dx, dy):
        bar = chromium.driver.find_element(
            "css selector", f".window[data-name='{form}'] > .title-bar .caption")
        ActionChains(chromium.driver).click_and_hold(bar).move_by_offset(dx, dy).release().perform()

    def test_title_bars_move_windows_and_a_press_brings_a_window_to_the_front(self):
        before = window_state("Form1")["rect"]
        self.drag_title_bar("Form1", -120, 40)
        after = window_state("Form1")["rect"]
        self.assertEqual((after[0] - before[0], after[1] - before[1]), (-120, 40))

        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        self.drag_title_bar("frmMain", 300, 0)
        # A press on the part of the title that shows brings it over the race window.
        left, top, _, _ = rect_of_client("Form1")
        click_at(left + 20, top + 100)
        wait_until(lambda: window_state("Form1")["front"], what="the title to come to the front")
        self.assertFalse(window_state("frmMain")["front"])
        shot = chromium.screenshot()
        self.assertEqual(shot.getpixel((left + 200, top + 200)), BLACK)
        # "ゲームスタート" brings the race window back over it.
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window again")

    def test_close_boxes_hide_a_window_and_closing_the_title_ends_the_game(self):
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        race = window_state("frmMain")["rect"]
        chromium.driver.find_element(
            "css selector", ".window[data-name='frmMain'] .close-box").click()
        wait_until(lambda: not window_state("frmMain")["shown"], what="the race window to hide")
        self.assertTrue(window_state("Form1")["front"])
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window again")
        self.assertEqual(window_state("frmMain")["rect"], race)

        # The race window, over the title, ends with it.
        self.drag_title_bar("frmMain", 0, 300)
        chromium.driver.find_element(
            "css selector", ".window[data-name='Form1'] .close-box").click()
        wait_until(lambda: run_js("return !document.getElementById('ended').hidden;"),
                   what="the page to say the game has ended")
        self.assertEqual(run_js("return document.getElementById('ended-text').textContent;"),
                         "ゲームは終了しました。")
        self.assertEqual(run_js("return document.activeElement.id;"), "play-again")
        self.assertEqual(characters_without_a_glyph(), [])
        self.assertEqual(run_js("return document.querySelectorAll('.window').length;"), 0)
        chromium.driver.find_element("css selector", "#play-again").click()
        wait_until(lambda: run_js("const w = document.querySelector(\".window[data-name='Form1']\");"
                                  "return w && !w.hidden;"), what="a new game")
        self.assertTrue(window_state("Form1")["front"])
        self.assertEqual(chromium.console_errors(), [])

    def test_the_keyboard_presses_the_focused_button_and_steers_on_the_road(self):
        def press(key):
            ActionChains(chromium.driver).send_keys(key).perform()

        def shown(name):
            return run_js("return document.querySelector(`[data-name='${arguments[0]}']`)"
                          ".style.visibility !== 'hidden';", name)

        press(Keys.TAB)
        self.assertEqual(run_js("return document.activeElement.dataset.name;"), "Form1.Button1")
        press(Keys.RETURN)
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        # P starts the run, the arrows and A/D steer, whatever has the focus.
        press("p")
        self.assertEqual(run_js("return document.querySelector(\"[data-name='frmMain.btnstart']\")"
                                ".textContent;"), "一時停止")
        self.assertTrue(shown("frmMain.hosi1"))
        press(Keys.ARROW_RIGHT)
        self.assertTrue(shown("frmMain.hosi2"))
        self.assertFalse(shown("frmMain.hosi1"))
        press("a")
        self.assertTrue(shown("frmMain.hosi1"))
        # Up and Down are the race window's too: they neither steer nor move the focus.
        focused = run_js("return document.activeElement.dataset.name;")
        press(Keys.ARROW_DOWN)
        self.assertEqual(run_js("return document.activeElement.dataset.name;"), focused)
        self.assertTrue(shown("frmMain.hosi1"))
        press(Keys.SPACE)  # not the window's: the focused button's, if any
        self.assertEqual(chromium.console_errors(), [])


def emulate(width, height, touch):
    """The viewport of a phone (touch: a touch screen, as a phone's browser says) or of a
    small window."""
    chromium.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": touch})
    chromium.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": touch, "maxTouchPoints": 5 if touch else 1})
    wait_until(lambda: run_js("return [innerWidth, innerHeight];") == [width, height],
               what=f"the viewport at {width} x {height}")
    after_the_resize()


def after_the_resize():
    """Once the page has had its resize event: it comes with the next frame."""
    run_async_js("requestAnimationFrame(() => requestAnimationFrame(() => done()));")


def stop_emulating():
    chromium.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    chromium.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
    wait_until(lambda: run_js("return innerWidth;") == browser.WINDOW_SIZE[0],
               what="the browser's own viewport")
    after_the_resize()


def tap(x, y):
    """A finger down and up at a point of the page, as a touch screen sends it."""
    point = {"x": x, "y": y, "radiusX": 2, "radiusY": 2, "force": 1, "id": 1}
    chromium.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [point]})
    chromium.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})


def tap_on(name):
    tap(*centre_of(name))


def shown(name):
    return run_js("return document.querySelector(`[data-name='${arguments[0]}']`)"
                  ".style.visibility !== 'hidden';", name)


def focused():
    return run_js("return document.activeElement.dataset.name || document.activeElement.id;")


def press(*keys):
    ActionChains(chromium.driver).send_keys(*keys).perform()


def shift_tab():
    ActionChains(chromium.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()


def viewport():
    return tuple(run_js("return [innerWidth, innerHeight];"))


class Screens(unittest.TestCase):
    """The desktop scaled to fit phones and small windows, and its windows kept on the page."""

    def tearDown(self):
        stop_emulating()

    def assertWhole(self, rect, what):
        width, height = viewport()
        left, top, w, h = rect
        self.assertGreaterEqual(left, -0.5, what)
        self.assertGreaterEqual(top, -0.5, what)
        self.assertLessEqual(left + w, width + 0.5, what)
        self.assertLessEqual(top + h, height + 0.5, what)

    def test_phones_and_a_small_window_show_the_title_and_the_race_window_whole(self):
        for name, width, height, touch in [("phone, portrait", 360, 640, True),
                                           ("phone, landscape", 640, 360, True),
                                           ("small window", 800, 450, False)]:
            with self.subTest(name):
                emulate(width, height, touch)
                open_page()
                self.assertNotEqual(run_js("return document.getElementById('desktop')"
                                           ".style.transform;"), "")
                self.assertWhole(window_state("Form1")["rect"], "the title")
                title = chromium.screenshot()
                self.assertEqual(title.getpixel(centre_of("Form1.Panel10")), RED)
                left, top, w, h = rect_of_client("Form1")
                self.assertEqual(title.getpixel((left + w // 2, top + h // 2)), BLACK)

                (tap_on if touch else click)("Form1.Button1")
                wait_until(lambda: window_state("frmMain")["front"], what="the race window")
                self.assertWhole(window_state("frmMain")["rect"], "the race window")
                # "←" sticks out of its panel at the bottom: where it shows is on screen.
                for control in ("frmMain.btnstart", "frmMain.Button1", "frmMain.Button2"):
                    x, y = centre_of(control)
                    self.assertWhole((x, y, 0, 0), control)
                road = chromium.screenshot()
                self.assertEqual(road.getpixel(centre_of("frmMain.dodai")), GREY)
                self.assertEqual(run_js("return [scrollX, scrollY];"), [0, 0])
                self.assertEqual(chromium.console_errors(), [])

    def test_a_title_bar_follows_the_pointer_on_a_scaled_desktop(self):
        emulate(640, 360, False)
        open_page()
        before = window_state("Form1")["rect"]
        bar = chromium.driver.find_element(
            "css selector", ".window[data-name='Form1'] > .title-bar .caption")
        ActionChains(chromium.driver).click_and_hold(bar).move_by_offset(-60, 30).release().perform()
        after = window_state("Form1")["rect"]
        self.assertLessEqual(abs(after[0] - before[0] + 60), 1.5)
        self.assertLessEqual(abs(after[1] - before[1] - 30), 1.5)

    def test_a_resize_to_420_and_back_keeps_the_windows_on_the_page(self):
        open_page()
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        title, race = window_state("Form1")["rect"], window_state("frmMain")["rect"]
        emulate(420, browser.WINDOW_SIZE[1], False)
        self.assertWhole(window_state("Form1")["rect"], "the title at 420")
        self.assertWhole(window_state("frmMain")["rect"], "the race window at 420")
        stop_emulating()
        # Back in their places: neither had been moved by the player.
        self.assertEqual(window_state("Form1")["rect"], title)
        self.assertEqual(window_state("frmMain")["rect"], race)

        # One the player moved to the right edge stays where it was put, as far as it can.
        bar = chromium.driver.find_element(
            "css selector", ".window[data-name='frmMain'] > .title-bar .caption")
        ActionChains(chromium.driver).click_and_hold(bar).move_by_offset(350, 0).release().perform()
        moved = window_state("frmMain")["rect"]
        emulate(420, browser.WINDOW_SIZE[1], False)
        narrow = window_state("frmMain")["rect"]
        self.assertWhole(narrow, "the moved race window at 420")
        self.assertEqual(narrow[1], moved[1])
        stop_emulating()
        self.assertWhole(window_state("frmMain")["rect"], "the moved race window, wide again")
        self.assertEqual(window_state("frmMain")["rect"][:2], narrow[:2])


class Touch(unittest.TestCase):
    def setUp(self):
        emulate(360, 640, True)
        open_page()

    def tearDown(self):
        stop_emulating()

    def test_a_whole_run_played_by_taps_with_the_road_steering(self):
        tap_on("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        tap_on("frmMain.btnstart")
        wait_until(lambda: shown("frmMain.hosi1"), what="the star in the left lane")
        self.assertEqual(run_js("return document.querySelector(\"[data-name='frmMain.btnstart']\")"
                                ".textContent;"), "一時停止")
        left, top, width, height = rect_of("frmMain.dodai")
        right_half = (left + width * 3 // 4, top + height // 2)
        left_half = (left + width // 4, top + height // 3)
        for where, star, other in [(right_half, "frmMain.hosi2", "frmMain.hosi1"),
                                   (left_half, "frmMain.hosi1", "frmMain.hosi2"),
                                   (right_half, "frmMain.hosi2", "frmMain.hosi1")]:
            tap(*where)
            wait_until(lambda: shown(star), timeout=2, what=f"{star} after a tap")  # noqa: B023
            self.assertFalse(shown(other))
        # Two quick taps: two steps, and neither a zoom nor a scroll of the page.
        tap(*left_half)
        tap(*right_half)
        wait_until(lambda: shown("frmMain.hosi2"), timeout=2, what="the star back on the right")
        self.assertEqual(run_js("return [visualViewport.scale, scrollX, scrollY];"), [1, 0, 0])
        # A mouse on the road steers nothing: only the buttons and the keys do.
        chromium.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})
        click_at(*left_half)
        time.sleep(0.2)
        self.assertTrue(shown("frmMain.hosi2"))
        chromium.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                        {"enabled": True, "maxTouchPoints": 5})

        # Left alone, the star meets a "×": the run ends, and taps go on to the record.
        wait_until(open_box_text, timeout=30, what="the end-of-run box")
        tap(*centre_of_element(".box .box-ok"))
        wait_until(lambda: window_state("frmkiroku")["front"], what="the record window")
        tap_on("frmkiroku.btnmodoru")
        wait_until(lambda: not window_state("frmkiroku")["shown"], what="the record to close")
        self.assertTrue(window_state("frmMain")["front"])
        self.assertEqual(chromium.console_errors(), [])


def centre_of_element(selector):
    r = run_js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
               "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
    return round(r[0]), round(r[1])


def focusable_in(form):
    return run_js("return [...document.querySelectorAll(`.window[data-name='${arguments[0]}'] "
                  "button`)].filter(b => b.tabIndex >= 0 && b.checkVisibility("
                  "{visibilityProperty: true})).map(b => b.dataset.name);", form)


class Focus(unittest.TestCase):
    """As on the desktop: the front window has the focus, Tab goes round its controls only,
    the focused button wears the ring, and no panel scrolls to show a control."""

    # The ring (page.css): two pixels of the highlight, two pixels inside the button's edge.
    RING = (0x30, 0x8C, 0xC6)

    def setUp(self):
        open_page()

    def assertNothingScrolled(self):
        self.assertEqual(run_js("return [...document.querySelectorAll('#desktop *')]"
                                ".filter(e => e.scrollTop || e.scrollLeft)"
                                ".map(e => e.dataset.name || e.className);"), [])

    def test_tab_goes_round_the_front_window_and_the_focus_follows_the_front(self):
        self.assertEqual(focused(), "Form1.Button1")
        press(Keys.TAB)
        self.assertEqual(focused(), "Form1.Button1")
        press(Keys.RETURN)
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        controls = focusable_in("frmMain")
        self.assertGreaterEqual(len(controls), 2, controls)
        self.assertEqual(focused(), controls[0])
        seen = [focused()]
        for _ in range(len(controls)):
            press(Keys.TAB)
            seen.append(focused())
        self.assertEqual(seen, controls + controls[:1])
        shift_tab()
        self.assertEqual(focused(), controls[-1])
        self.assertNothingScrolled()

        # The ring on the focused button's left edge, and on no other button.
        left, top, _, height = rect_of(focused())
        shot = chromium.screenshot()
        row = [shot.getpixel((left + x, top + height // 2)) for x in range(6)]
        self.assertEqual([colour == self.RING for colour in row],
                         [False, False, True, True, False, False], row)
        for control in controls[:-1]:
            left, top, _, height = rect_of(control)
            self.assertNotEqual(shot.getpixel((left + 2, top + height // 2)), self.RING, control)

        # A box takes the focus, and Tab stays on its one button; after it the record window
        # has it, and back on the race window the control it had before.
        shift_tab()
        before_the_run = focused()
        press("p")
        wait_until(open_box_text, timeout=20, what="the end-of-run box")
        self.assertEqual(run_js("return document.activeElement.className;"), "button box-ok")
        press(Keys.TAB)
        self.assertEqual(run_js("return document.activeElement.className;"), "button box-ok")
        press(Keys.RETURN)
        wait_until(lambda: window_state("frmkiroku")["front"], what="the record window")
        self.assertTrue(focused().startswith("frmkiroku."), focused())
        click("frmkiroku.btnmodoru")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window again")
        self.assertEqual(focused(), before_the_run)
        self.assertNothingScrolled()

    def test_the_window_behind_never_keeps_the_focus_and_a_click_shows_the_ring_too(self):
        # The title's button, clicked, stays behind the race window: the focus does not.
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window")
        self.assertEqual(run_js("return document.activeElement.closest('.window').dataset.name;"),
                         "frmMain")
        left, top, _, height = rect_of(focused())
        self.assertEqual(chromium.screenshot().getpixel((left + 2, top + height // 2)), self.RING)
        for _ in range(6):
            press(Keys.TAB)
            self.assertEqual(run_js(
                "return document.activeElement.closest('.window').dataset.name;"), "frmMain")


class Offline(unittest.TestCase):
    def test_after_the_first_visit_the_page_plays_with_no_network(self):
        own = browser.Site(OPTIONS.site)
        try:
            chromium.driver.get(own.url)
            wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
                       what="the title window's first frame")
            self.assertTrue(run_async_js(
                "navigator.serviceWorker.ready.then(r => done(!!r.active), () => done(false));"))
        finally:
            own.close()
        # The server is gone: everything comes from what the service worker kept.
        chromium.driver.get(own.url + "?distance=1000")
        wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
                   what="the title window's first frame, offline")
        self.assertTrue(run_js("return navigator.serviceWorker.controller !== null;"))
        click("Form1.Button1")
        wait_until(lambda: window_state("frmMain")["front"], what="the race window, offline")
        click("frmMain.btnstart")
        wait_until(lambda: shown("frmMain.hosi1"), what="a run, offline")
        chromium.driver.get("about:blank")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--scripts", nargs="+", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
