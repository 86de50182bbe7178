#!/usr/bin/env python3
"""veltora-board as a client sees it, on 127.0.0.1: with SQLite, then again with a PostgreSQL
server this test starts for itself. Every bad input is refused with a 4xx and a JSON reason,
and leaves nothing stored; what the board answers 201 to survives a kill -9."""

import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from board_harness import HEADER, Board, Postgres, game  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def oracle_runs(oracle, text):
    """The runs as `veltora-replay --runs` prints them: [(distance, ended, centre)]."""
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write(text)
    try:
        out = subprocess.run([oracle, "--runs", f.name], capture_output=True, text=True,
                             check=True).stdout
    finally:
        os.unlink(f.name)
    runs = []
    for line in out.splitlines():
        words = line.split()
        runs.append((int(words[1]), words[2], len(words) > 3 and words[3] == "centre"))
    return runs


def stored_state(board):
    """Everything a client can see of what is stored."""
    return (board.json("GET", "/best?limit=1000")[1], board.json("GET", "/best?limit=1000&table=centre")[1])


def post(board, name, text, headers=None):
    return board.json("POST", "/games?name=" + urllib.parse.quote(name), text.encode()
                      if isinstance(text, str) else text, headers)


def test_accepts_ranks_and_serves(board, oracle):
    text = game(17)
    status, answer = post(board, "ann", text)
    check(status == 201, f"a good game: 201, got {status} {answer}")
    proven = oracle_runs(oracle, text)
    check(proven, "the oracle finds a run in the test's game")
    got = [(r["distance"], r["ended"], r["centre"]) for r in answer["runs"]]
    check(got == proven, f"the runs are what the replay proves: {got} != {proven}")
    status, headers, body = board.request("GET", f"/games/{answer['id']}")
    check(status == 200 and body == text.encode(), "GET /games/ID gives the stored file back")
    check(headers.get("Content-Type", "").startswith("text/plain"), "the file is plain text")
    status, best = board.json("GET", "/best?limit=5")
    check(status == 200 and best and best[0]["id"] == answer["id"] and best[0]["name"] == "ann",
          f"/best lists the run: {best}")

    # The same game again, retouched (another start, CR LF, spaces, waits split), by another
    # player: the same entry, its first submitter kept, nothing replayed or stored twice.
    retouched = ("game 1.0.0.0 2030-01-01T00:00:00.000-05:00\r\nclick Form1.Button1\r\n"
                 "click  frmMain.btnstart\r\n\r\nwait 17\r\nwait 5000\r\nok\r\nclose Form1\r\n")
    status, again = post(board, "bob", retouched)
    check(status == 200 and again["id"] == answer["id"] and again["name"] == "ann",
          f"a retouched copy is the same entry, kept by its first submitter: {status} {again}")
    check(board.request("GET", f"/games/{answer['id']}")[2] == text.encode(),
          "the stored file stays the first submitter's")


def test_ranks_what_the_replay_proves(board, oracle):
    # Claims beside the file are not believed: a claimed distance in the query is refused,
    # one in a header is ignored, and inputs after the main window's close are never played.
    text = game(300)
    before = stored_state(board)
    status, answer = board.json("POST", "/games?name=forger&distance=999999", text.encode())
    check(status == 400 and "error" in answer, f"a claimed distance in the query: 400, {status}")
    check(stored_state(board) == before, "nothing stored from a refused claim")
    forged = text + "click frmMain.btnstart\nwait 999999\nok\n"
    status, answer = post(board, "forger", forged, {"X-Distance": "999999"})
    check(status == 201, f"the forged file is taken as what it replays to: {status} {answer}")
    proven = oracle_runs(oracle, forged)
    got = [(r["distance"], r["ended"], r["centre"]) for r in answer["runs"]]
    check(got == proven, f"the forged file ranked at its replay: {got} != {proven}")
    check(all(r["distance"] != 999999 for r in answer["runs"]), "no claimed distance ranked")


def test_refuses_bad_input(board):
    h = HEADER
    good = game(1)
    cases = [
        # (what, method, path, body, headers, status)
        ("no name", "POST", "/games", good, {}, 400),
        ("two names", "POST", "/games?name=a&name=b", good, {}, 400),
        ("an unknown parameter", "POST", "/games?name=a&x=1", good, {}, 400),
        ("an empty name", "POST", "/games?name=", good, {}, 422),
        ("a name of 17", "POST", "/games?name=" + "a" * 17, good, {}, 422),
        ("a control character", "POST", "/games?name=a%0Ab", good, {}, 422),
        ("a right-to-left override", "POST", "/games?name=a%E2%80%AEb", good, {}, 422),
        ("a zero-width space", "POST", "/games?name=a%E2%80%8Bb", good, {}, 422),
        ("a name that is not UTF-8", "POST", "/games?name=a%FF", good, {}, 422),
        ("an empty body", "POST", "/games?name=a", "", {}, 422),
        ("no header", "POST", "/games?name=a", good.split("\n", 1)[1], {}, 422),
        ("set", "POST", "/games?name=a", h + "set frmMain.lblmetru.Caption 99999\n" +
         good.split("\n", 1)[1], {}, 422),
        ("dump", "POST", "/games?name=a", good + "dump\n", {}, 422),
        ("a comment", "POST", "/games?name=a", h + "# 99999\n" + good.split("\n", 1)[1], {}, 422),
        ("an unknown command", "POST", "/games?name=a", good.replace("ok\n", "okay\n"), {}, 422),
        ("not UTF-8", "POST", "/games?name=a", good.encode() + b"\xff\n", {}, 422),
        ("a late wake over 1000 ms", "POST", "/games?name=a",
         good.replace("wait 5001", "wait 100000\nhold 1001\nwait 0"), {}, 422),
        ("late wakes over 5 %", "POST", "/games?name=a",
         good.replace("wait 5001", "wait 1000\n" + "hold 900\nwait 0\n" * 3), {}, 422),
        ("too many timer events", "POST", "/games?name=a",
         h + "click Form1.Button1\nwait 999999999999\nok\n", {}, 422),
        ("a newer version", "POST", "/games?name=a",
         good.replace("game 1.0.0.0", "game 9.0.0.0"), {}, 422),
        ("no finished run", "POST", "/games?name=a", h + "wait 100\nclose Form1\n", {}, 422),
        ("over 1 MiB", "POST", "/games?name=a", good + "\n" * (1 << 20), {}, 413),
        ("an unknown page", "GET", "/games/../../etc/passwd", None, {}, 404),
        ("a limit of 0", "GET", "/best?limit=0", None, {}, 400),
        ("a limit too big", "GET", "/best?limit=1001", None, {}, 400),
        ("a limit that is no number", "GET", "/best?limit=1;DROP", None, {}, 400),
        ("an unknown table", "GET", "/best?table=x", None, {}, 400),
        ("an id too long", "GET", "/games/" + "9" * 19, None, {}, 404),
        ("a game that is not there", "GET", "/games/999999", None, {}, 404),
    ]
    before = stored_state(board)
    for what, method, path, body, headers, expected in cases:
        data = body.encode() if isinstance(body, str) else body
        status, answer_headers, answer = board.request(method, path, data, headers)
        check(status == expected, f"{what}: {expected} expected, got {status} {answer[:200]}")
        check(answer_headers.get("Content-Type") == "application/json" and b'"error"' in answer,
              f"{what}: a JSON reason, got {answer[:200]}")
    check(stored_state(board) == before, "nothing stored from the refused requests")

    # A body sent in chunks past the bound, and malformed requests, straight on the socket.
    raw = [
        ("a chunked body over 1 MiB", b"POST /games?name=a HTTP/1.1\r\nHost: x\r\n"
         b"Transfer-Encoding: chunked\r\n\r\n" + (b"100000\r\n" + b"\n" * 0x100000 + b"\r\n") * 2
         + b"0\r\n\r\n", b" 413 "),
        ("a request line of garbage", b"\x00\xff GARBAGE\r\n\r\n", b" 400 "),
        ("a header line over 8 KiB", b"GET / HTTP/1.1\r\nHost: x\r\nX: " + b"a" * 10000 +
         b"\r\n\r\n", b" 400 "),
        ("a length that lies", b"POST /games?name=a HTTP/1.1\r\nHost: x\r\n"
         b"Content-Length: 99999999999\r\n\r\n" + good.encode(), b" 413 "),
    ]
    for what, request, expected in raw:
        with socket.create_connection(("127.0.0.1", board.port), timeout=30) as s:
            try:
                s.sendall(request)
            except (BrokenPipeError, ConnectionResetError):
                pass
            reply = b""
            try:
                while b"\r\n" not in reply:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    reply += chunk
            except (ConnectionResetError, socket.timeout):
                pass
        status_line = reply.split(b"\r\n", 1)[0]
        check(expected in status_line or (status_line == b"" and expected == b" 400 "),
              f"{what}: {expected.strip()} expected, got {status_line[:80]!r}")
    check(stored_state(board) == before, "nothing stored from the malformed requests")


def test_html_escapes_names(board):
    name = "<b>&\"'x"
    status, _ = post(board, name, game(42))
    check(status == 201, f"a name with markup is a name: {status}")
    status, headers, page = board.request("GET", "/")
    check(status == 200 and headers.get("Content-Type", "").startswith("text/html"), "GET /")
    check(b"&lt;b&gt;&amp;&quot;&#39;x" in page and b"<b>" not in page,
          "the page escapes the names")


def test_centre_runs_apart(board, oracle):
    # Seven presses of "→" bring the balance to the trigger; the eighth opens the mode.
    centre = (HEADER + "click Form1.Button1\n" + "click frmMain.Button2\n" * 8 +
              "click frmMain.btnstart\nwait 59000\nok\nclose Form1\n")
    proven = oracle_runs(oracle, centre)
    check(proven and all(c for _, _, c in proven), f"the test's centre game: {proven}")
    status, answer = post(board, "centre", centre)
    check(status == 201 and all(r["centre"] for r in answer["runs"]), f"a centre run: {answer}")
    main, apart = stored_state(board)
    check(all(row["id"] != answer["id"] for row in main), "a centre run is not on the main table")
    check(any(row["id"] == answer["id"] for row in apart), "it is on the centre table")


def test_delete_needs_the_token(program, db):
    with tempfile.NamedTemporaryFile("w", delete=False) as f:
        f.write("s3cret-operator-token\n")
    board = Board(program, db, "--token-file", f.name)
    try:
        status, answer = post(board, "del", game(77))
        check(status in (200, 201), f"a game to delete: {status}")
        gid = answer["id"]
        for headers in ({}, {"Authorization": "Bearer wrong"},
                        {"Authorization": "Basic czNjcmV0LW9wZXJhdG9yLXRva2Vu"},
                        {"Authorization": "Bearer s3cret-operator-token-and-more"}):
            status, _, _ = board.request("DELETE", f"/games/{gid}", None, headers)
            check(status == 401, f"DELETE with {headers}: 401, got {status}")
        check(board.request("GET", f"/games/{gid}")[0] == 200, "still there after refusals")
        good = {"Authorization": "Bearer s3cret-operator-token"}
        check(board.request("DELETE", f"/games/{gid}", None, good)[0] == 200, "DELETE: 200")
        check(board.request("GET", f"/games/{gid}")[0] == 404, "gone after DELETE")
        check(all(row["id"] != gid for row in stored_state(board)[0]), "its runs gone")
        check(board.request("DELETE", f"/games/{gid}", None, good)[0] == 404, "DELETE again: 404")
    finally:
        board.stop()
        os.unlink(f.name)
    log = board.log_text()
    check("s3cret" not in log, "the token is never written to the log")


def test_rate_limit(program, db):
    board = Board(program, db, rate="5")
    try:
        statuses = [board.request("GET", "/best")[0] for _ in range(6)]
        check(statuses[:5] == [200] * 5 and statuses[5] == 429, f"the 6th a minute: {statuses}")
        status, headers, body = board.request("GET", "/best", None,
                                              {"X-Forwarded-For": "203.0.113.1"})
        check(status == 429, "X-Forwarded-For from a peer that is not a trusted proxy is ignored")
    finally:
        board.stop()
    board = Board(program, db, "--trusted-proxy", "127.0.0.1", rate="5")
    try:
        a = [board.request("GET", "/best", None, {"X-Forwarded-For": "203.0.113.1"})[0]
             for _ in range(6)]
        b = board.request("GET", "/best", None,
                          {"X-Forwarded-For": "198.51.100.1, 203.0.113.2"})[0]
        check(a[5] == 429 and b == 200, f"behind a trusted proxy each client has its own: {a} {b}")
        bad = board.request("GET", "/best", None, {"X-Forwarded-For": "nonsense"})
        check(bad[0] == 400, f"a malformed X-Forwarded-For from the proxy: 400, got {bad[0]}")
    finally:
        board.stop()


def test_a_dead_worker_is_replaced(board):
    children = subprocess.run(["pgrep", "-P", str(board.process.pid)], capture_output=True,
                              text=True).stdout.split()
    check(len(children) == board.workers, f"{board.workers} workers, found {children}")
    for pid in children:
        os.kill(int(pid), 9)
    time.sleep(0.2)
    statuses = [post(board, "after", game(5000 + i))[0] for i in range(len(children) + 2)]
    # A game sent to a worker that died in between is refused (nothing stored); after that,
    # new workers take over.
    check(statuses[-1] == 201, f"the board goes on with new workers: {statuses}")


def handshakes_while_stopped(pid, port, clients):
    """How many of `clients` connections, opened at once while process `pid` is stopped, the
    system completes for it: those its queue of connections not yet accepted holds."""
    import select
    os.kill(pid, signal.SIGSTOP)
    sockets = []
    try:
        for _ in range(clients):
            s = socket.socket()
            s.setblocking(False)
            s.connect_ex(("127.0.0.1", port))
            sockets.append(s)
        deadline = time.monotonic() + 0.5
        waiting = list(sockets)
        while waiting and time.monotonic() < deadline:
            _, ready, _ = select.select([], waiting, [], 0.05)
            waiting = [s for s in waiting if s not in ready]
        return sum(1 for s in sockets if s not in waiting
                   and s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR) == 0)
    finally:
        os.kill(pid, signal.SIGCONT)
        for s in sockets:
            s.close()


def test_a_burst_of_clients_is_queued(board):
    # The board answers slowly under load; clients arriving together must still be let in
    # at once, not left to retry their handshakes a second later.
    connected = handshakes_while_stopped(board.process.pid, board.port, 64)
    check(connected == 64, f"64 clients at once while the board is busy: {connected} let in")
    status, _ = board.json("GET", "/best")
    check(status == 200, f"the board serves after the burst: {status}")


def submit_many(board, names, games, acknowledged, lock, stop=None):
    import http.client
    conn = http.client.HTTPConnection("127.0.0.1", board.port, timeout=60)
    for name, text in zip(names, games):
        if stop is not None and stop.is_set():
            break
        try:
            conn.request("POST", "/games?name=" + name, text.encode())
            response = conn.getresponse()
            data = response.read()
        except (ConnectionError, OSError, http.client.HTTPException):
            break
        if response.status in (200, 201):
            import json
            with lock:
                acknowledged.append((json.loads(data)["id"], text, response.status))
    conn.close()


def test_kill_9_loses_nothing_acknowledged(program, db):
    board = Board(program, db, workers=4)
    acknowledged, lock, stop = [], threading.Lock(), threading.Event()
    threads = []
    for t in range(8):
        texts = [game(10000 + t * 1000 + i) for i in range(1000)]
        threads.append(threading.Thread(target=submit_many, args=(
            board, [f"k{t}"] * len(texts), texts, acknowledged, lock, stop)))
    for thread in threads:
        thread.start()
    time.sleep(1.5)
    board.kill()
    stop.set()
    for thread in threads:
        thread.join()
    check(len(acknowledged) > 0, "some submissions acknowledged before the kill")
    board.start()
    try:
        lost = [gid for gid, text, _ in acknowledged
                if board.request("GET", f"/games/{gid}")[2] != text.encode()]
        check(not lost, f"{len(lost)} of {len(acknowledged)} acknowledged games lost: {lost[:5]}")
        listed = {row["id"] for row in stored_state(board)[0]} if len(acknowledged) < 1000 else None
        if listed is not None:
            check(all(gid in listed for gid, _, _ in acknowledged), "every acknowledged run ranked")
    finally:
        board.stop()
    print(f"kill -9: {len(acknowledged)} acknowledged, all there after the restart")


def test_two_boards_one_database(program, url):
    boards = [Board(program, url, workers=2), Board(program, url, workers=2)]
    try:
        acknowledged, lock = [], threading.Lock()
        texts = [game(20000 + i) for i in range(60)]
        threads = [threading.Thread(target=submit_many, args=(
            boards[k % 2], [f"p{k}"] * len(texts), texts[k % 3:] + texts[:k % 3], acknowledged,
            lock)) for k in range(6)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        ids = {}
        for gid, text, _ in acknowledged:
            ids.setdefault(text, set()).add(gid)
        check(len(ids) == len(texts) and all(len(v) == 1 for v in ids.values()),
              "each game one entry across both boards")
        check(stored_state(boards[0]) == stored_state(boards[1]), "both boards show one table")
    finally:
        for board in boards:
            board.stop()


def suite(program, oracle, db, label):
    print(f"== {label}", flush=True)
    board = Board(program, db)
    try:
        test_accepts_ranks_and_serves(board, oracle)
        test_ranks_what_the_replay_proves(board, oracle)
        test_refuses_bad_input(board)
        test_html_escapes_names(board)
        test_centre_runs_apart(board, oracle)
        test_a_dead_worker_is_replaced(board)
        test_a_burst_of_clients_is_queued(board)
    finally:
        board.stop()
    test_delete_needs_the_token(program, db)
    test_rate_limit(program, db)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--board", required=True)
    parser.add_argument("--runs-oracle", required=True,
                        help="a program that prints a game's runs as veltora-replay --runs")
    parser.add_argument("--store-tests", help="board_tests, run again on PostgreSQL")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="veltora-board-test-") as folder:
        suite(args.board, args.runs_oracle, os.path.join(folder, "board.sqlite"), "SQLite")
        test_kill_9_loses_nothing_acknowledged(args.board, os.path.join(folder, "kill.sqlite"))
    pg = Postgres()
    try:
        suite(args.board, args.runs_oracle, pg.create("board"), "PostgreSQL")
        test_kill_9_loses_nothing_acknowledged(args.board, pg.create("kill"))
        test_two_boards_one_database(args.board, pg.create("shared"))
        if args.store_tests:
            env = dict(os.environ, VELTORA_BOARD_TEST_POSTGRESQL=pg.create("store"))
            result = subprocess.run([args.store_tests, "--gtest_filter=*PostgreSQL*"], env=env,
                                    capture_output=True, text=True)
            check(result.returncode == 0, "the store's tests on PostgreSQL:\n" + result.stdout[-3000:])
    finally:
        pg.stop()
    for status, log in Board.bad_ends:
        check(False, f"a board ended with status {status} on SIGTERM:\n{log}")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("the board behaves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
