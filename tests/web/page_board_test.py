#!/usr/bin/python3
"""The web page with a board, in headless Chromium: a real veltora-board on 127.0.0.1 (its
SQLite in a temporary folder) behind web/serve.py, a game played on the page and sent under a
name; serve.py forwarding only the board's routes, bounded; a board that is down; a plain
static host, and a page not opened as ?board, which ask no board and offer no sending.

    page_board_test.py --site SITE --board-program BUILD/tools/board/veltora-board [unittest options]
"""
import argparse
import contextlib
import http.client
import json
import os
import shutil
import socket
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "board"))
import board_harness  # noqa: E402 (after the path it is found on)
import browser  # noqa: E402
from page_test import wait_until  # noqa: E402

OPTIONS = None

board = None
site = None
chromium = None


class Board(board_harness.Board):
    """A veltora-board with a database of its own in a temporary folder."""

    def __init__(self, program):
        self.folder = tempfile.mkdtemp(prefix="veltora-board-web-")
        super().__init__(program, os.path.join(self.folder, "board.sqlite"), workers=1)
        self.address = f"127.0.0.1:{self.port}"

    def best(self):
        status, best = self.json("GET", "/best")
        assert status == 200, (status, best)
        return best

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


@contextlib.contextmanager
def closed_port_address():
    """An address on which nothing listens: a port bound and never listened on, so that a
    connection there is refused and no other program is given it meanwhile."""
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        yield f"127.0.0.1:{holder.getsockname()[1]}"


def setUpModule():
    global board, site, chromium
    board = Board(OPTIONS.board_program)
    site = browser.Site(OPTIONS.site, board=board.address)
    chromium = browser.Browser()


def tearDownModule():
    chromium.close()
    site.close()
    board.close()


def run_js(script, *args):
    return chromium.driver.execute_script(script, *args)


def click(name):
    chromium.driver.find_element("css selector", f"[data-name='{name}']").click()


def element(selector):
    return chromium.driver.find_element("css selector", selector)


def wait_for_the_title():
    wait_until(lambda: run_js("return window.veltora && veltora.firstFrameMs"),
               what="the title window's first frame")


def open_page(url, query="?board"):
    """The page, on a store of its own: emptied from the staged page (?distance=1), which
    opens none, then the page itself at url + query (./web.sh --board's address)."""
    chromium.driver.set_script_timeout(120)
    chromium.driver.get(url + "?distance=1")
    wait_for_the_title()
    chromium.driver.execute_async_script(
        "const done = arguments[0]; const r = indexedDB.deleteDatabase('veltora');"
        "r.onsuccess = () => done(true); r.onerror = () => done(false);")
    chromium.driver.get(url + query)
    wait_for_the_title()


def play_a_game():
    """One run nobody steers, then the title closed: the page says the game has ended.
    Returns the distance the race window showed."""
    click("Form1.Button1")
    wait_until(lambda: run_js(
        "return document.querySelector(\".window[data-name='frmMain']\")"
        ".classList.contains('front');"), what="the race window")
    click("frmMain.btnstart")
    wait_until(lambda: run_js("return !!document.querySelector('.box .box-ok');"), timeout=20,
               what="the end-of-run box")
    distance = run_js("return document.querySelector(\"[data-name='frmMain.lblmetru']\")"
                      ".textContent.trim();")
    element(".box .box-ok").click()
    wait_until(lambda: run_js("return !document.querySelector(\".window[data-name='frmkiroku']\")"
                              ".hidden;"), what="the record window")
    click("frmkiroku.btnmodoru")
    element(".window[data-name='frmMain'] .close-box").click()
    element(".window[data-name='Form1'] .close-box").click()
    wait_until(lambda: run_js("return !document.getElementById('ended').hidden;"),
               what="the page to say the game has ended")
    return distance


def send_as(name):
    field = element("#board-name")
    field.clear()
    run_js("document.getElementById('board-name').value = arguments[0];", name)
    element("#send-game").click()


def ranks_shown():
    return run_js("return [...document.querySelectorAll('#board-ranks li')]"
                  ".map((li) => li.textContent);")


def message_shown():
    return run_js("return document.getElementById('board-message').textContent;")


def form_shown():
    return run_js("return !document.getElementById('board').hidden;")


class SendingAGame(unittest.TestCase):
    """A game played on the page, sent under a name: the ranks the board gave are shown, and
    the board's table lists the run under that name, at the distance the page showed."""

    def test_a_finished_game_is_ranked_and_listed(self):
        open_page(site.url)
        wait_until(form_shown, what="the sending form")
        distance = play_a_game()
        send_as("ほし★01")
        shown = wait_until(lambda: ranks_shown() or message_shown(), timeout=30, what="the ranks")
        self.assertEqual(message_shown(), "")
        best = board.best()
        self.assertEqual(len(best), 1, best)
        self.assertEqual((best[0]["name"], str(best[0]["distance"])), ("ほし★01", distance))
        self.assertEqual(shown, [f"1: {distance} m 1位"])
        self.assertEqual(message_shown(), "")
        # Sent once: the game is the board's now.
        self.assertTrue(run_js("return document.getElementById('send-game').disabled;"))

    def test_a_name_the_board_would_refuse_is_refused_on_the_page(self):
        open_page(site.url)
        wait_until(form_shown, what="the sending form")
        play_a_game()
        for name, reason in [("", "1～16文字"), ("a" * 17, "1～16文字"),
                             ("ab\u202ecd", "使えない文字"), ("tab\there", "使えない文字"),
                             ("zero\u200bwidth", "使えない文字")]:
            with self.subTest(name=name):
                send_as(name)
                wait_until(lambda: reason in message_shown(), what="the page's refusal")  # noqa: B023
                self.assertEqual(ranks_shown(), [])
        # Sixteen characters outside the BMP are sixteen, not thirty-two.
        send_as("★" * 15 + "\U0001F600")
        # It passes the page's check and goes to the board, which says nothing of the name.
        wait_until(lambda: ranks_shown() or "（" in message_shown(), timeout=30,
                   what="the board's answer to a 16-character name")
        self.assertNotIn("name", message_shown())


class Forwarding(unittest.TestCase):
    """serve.py passes on the board's routes the page uses and nothing else."""

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", site.server.server_address[1],
                                                timeout=30)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            answer = connection.getresponse()
            return answer.status, answer.read()
        finally:
            connection.close()

    def test_only_the_boards_routes_are_forwarded(self):
        status, body = self.request("GET", "/board/best?limit=5")
        self.assertEqual(status, 200)
        self.assertIsInstance(json.loads(body), list)
        for method, path in [("GET", "/board/"), ("GET", "/board/best?limit=5&x=1"),
                             ("GET", "/board/games/1/../../best"), ("GET", "/board/games/x"),
                             ("POST", "/board/games"), ("POST", "/board/best"),
                             ("GET", "/board/games?name=a"), ("POST", "/board/games?name=a&d=9"),
                             ("DELETE", "/board/games/1"), ("PUT", "/board/games?name=a")]:
            with self.subTest(method=method, path=path):
                status, _ = self.request(method, path, body=b"x" if method != "GET" else None)
                self.assertGreaterEqual(status, 400)
                self.assertLess(status, 500)

    def test_a_body_over_the_boards_limit_is_refused_unread_and_nothing_stored(self):
        before = board.best()
        # Refused on its Content-Length, before the body is read.
        with socket.create_connection(("127.0.0.1", site.server.server_address[1]), 30) as raw:
            raw.sendall(b"POST /board/games?name=big HTTP/1.1\r\nHost: x\r\n"
                        b"Content-Length: 1048577\r\n\r\nwait 1\n")
            answer = raw.makefile("rb").read()
        head, _, body = answer.partition(b"\r\n\r\n")
        self.assertTrue(head.startswith(b"HTTP/1.0 413 "), head)
        self.assertIn("error", json.loads(body))
        status, _ = self.request("POST", "/board/games?name=big", body=b"wait 1\n",
                                 headers={"Transfer-Encoding": "chunked"})
        self.assertEqual(status, 411)
        self.assertEqual(board.best(), before)

    def test_the_boards_refusal_comes_back_as_it_gave_it(self):
        status, body = self.request("POST", "/board/games?name=x", body=b"set distance 99999\n")
        self.assertEqual(status, 422)
        self.assertIn("error", json.loads(body))


class WithoutABoard(unittest.TestCase):
    def test_a_board_that_cannot_be_reached_is_said_once(self):
        # The board down behind serve.py, and the page's own server gone: the page, kept by
        # its service worker, still loads and plays offline.
        for case, reason in [("the board down", "cannot be reached"),
                             ("offline", "Failed to fetch")]:
            with self.subTest(case=case), closed_port_address() as nowhere:
                down = browser.Site(OPTIONS.site, board=nowhere)
                try:
                    open_page(down.url)
                    if case == "offline":
                        self.assertTrue(chromium.driver.execute_async_script(
                            "const done = arguments[0]; navigator.serviceWorker.ready"
                            ".then((r) => done(!!r.active), () => done(false));"))
                        down.close()
                        chromium.driver.get(down.url + "?board")
                        wait_for_the_title()
                    wait_until(form_shown, what="the sending form")
                    play_a_game()
                    send_as("ann")
                    wait_until(message_shown, timeout=30, what="the page to say so")
                    said = message_shown()
                    self.assertIn("送れませんでした", said)
                    self.assertIn(reason, said)
                    # Sent again: still the one line, not one more.
                    send_as("ann")
                    time.sleep(0.5)
                    wait_until(lambda: not run_js(
                        "return document.getElementById('send-game').disabled;"),
                        what="the button back")
                    self.assertEqual(message_shown(), said)
                    self.assertEqual(ranks_shown(), [])
                finally:
                    down.close()

    def test_a_page_not_opened_as_board_asks_no_board_and_offers_no_sending(self):
        # A plain static host (an installed folder, any web server) has no /board/: a request
        # there would be a 404 and an error in the console. A board's own server, opened at
        # its plain address, is asked nothing either.
        for case, board_address in [("a plain static host", None),
                                    ("a board's server at its plain address", board.address)]:
            with self.subTest(case=case):
                host = browser.Site(OPTIONS.site, board=board_address)
                try:
                    chromium.console_errors()  # what earlier tests left
                    open_page(host.url, query="")
                    play_a_game()
                    self.assertFalse(form_shown())
                    self.assertFalse(element("#send-game").is_displayed())
                    asked = [line for line in host.requests if " /board" in line]
                    self.assertEqual(asked, [])
                    self.assertEqual(chromium.console_errors(), [])
                finally:
                    host.close()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--board-program", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
