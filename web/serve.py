#!/usr/bin/python3
"""Serves the built site on the loopback address as a static host that knows compressed files
would: a request for a file that has a .br or .gz copy beside it (web/finish_site.py writes
them) gets that copy, with its Content-Encoding, when the browser says it takes it.

With --board HOST:PORT it also forwards the page's /board/... requests to a veltora-board
there, so the page sends games to its own origin: only the board's routes the page uses
(POST /board/games?name=, GET /board/best, GET /board/games/ID), bodies and answers bounded.
The page offers sending when opened as /?board, the address this prints then.

    serve.py SITE [PORT] [--board HOST:PORT]   (PORT 0: one the system chooses; printed)
"""
import functools
import http.client
import http.server
import json
import os
import re
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))

# The board takes a recorded game of at most 1 MiB; its answers (a game, a table of at most
# 1000 runs) stay well within 2 MiB.
BOARD_MAX_REQUEST = 1 << 20
BOARD_MAX_ANSWER = 2 << 20
BOARD_TIMEOUT_S = 30
# The forwarded routes, after /board: the method and the whole path with its query.
BOARD_ROUTES = (("POST", re.compile(r"/games\?name=[^&#]{1,200}")),
                ("GET", re.compile(r"/best(\?limit=\d{1,4}(&table=(main|centre))?)?")),
                ("GET", re.compile(r"/games/\d{1,19}")))
# The answer headers passed back to the page.
BOARD_HEADERS = ("Content-Type", "Location", "Retry-After")


def accepted_encodings(header):
    """The codings an Accept-Encoding header allows: 'br;q=0' refuses br."""
    accepted = set()
    for part in (header or "").split(",")[:32]:
        name, _, params = part.strip().partition(";")
        quality = params.strip()
        if quality.startswith("q="):
            try:
                if float(quality[2:]) <= 0:
                    continue
            except ValueError:
                continue
        accepted.add(name.strip().lower())
    return accepted


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    # False: a host that knows no compressed copies, for comparison.
    send_copies = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".woff2": "font/woff2", ".webmanifest": "application/manifest+json",
                      ".svg": "image/svg+xml"}

    # "HOST:PORT" of the board /board/... goes to, or None: a plain static host.
    board = None

    def do_GET(self):
        if self.board and self.path.startswith("/board/"):
            self.forward("GET")
        else:
            super().do_GET()

    def do_POST(self):
        if self.board and self.path.startswith("/board/"):
            self.forward("POST")
        else:
            self.send_error(405)

    def refuse_method(self):
        self.answer_json(405, "not a method of this host")

    do_PUT = do_DELETE = do_PATCH = refuse_method

    def answer_json(self, status, reason):
        body = json.dumps({"error": reason}).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def forward(self, method):
        """Passes one request of the board's own routes to it and its answer back."""
        route = self.path[len("/board"):]
        if not any(method == m and pattern.fullmatch(route) for m, pattern in BOARD_ROUTES):
            self.answer_json(404, "not a route of the board")
            return
        body = None
        if method == "POST":
            length = self.headers.get("Content-Length", "")
            if "Transfer-Encoding" in self.headers or not length.isdigit():
                self.answer_json(411, "a game needs its Content-Length")
                return
            if int(length) > BOARD_MAX_REQUEST:
                self.close_connection = True
                self.answer_json(413, "the game is over 1 MiB")
                return
            body = self.rfile.read(int(length))
            if len(body) != int(length):
                self.close_connection = True
                return
        host, _, port = self.board.rpartition(":")
        connection = http.client.HTTPConnection(host, int(port), timeout=BOARD_TIMEOUT_S)
        try:
            headers = {"Content-Type": "text/plain; charset=utf-8"} if body is not None else {}
            connection.request(method, route, body=body, headers=headers)
            answer = connection.getresponse()
            data = answer.read(BOARD_MAX_ANSWER + 1)
            if len(data) > BOARD_MAX_ANSWER:
                self.answer_json(502, "the board's answer is too long")
                return
            passed = [(name, answer.getheader(name)) for name in BOARD_HEADERS
                      if answer.getheader(name) is not None]
            status = answer.status
        except (OSError, http.client.HTTPException):
            self.answer_json(502, "the board cannot be reached")
            return
        finally:
            connection.close()
        self.send_response(status)
        for name, value in passed:
            if name == "Location":
                value = "/board" + value
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if self.send_copies and os.path.isfile(path):
            accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
            for encoding, suffix in ENCODINGS:
                if encoding in accepted and os.path.isfile(path + suffix):
                    return self.send_compressed(path, path + suffix, encoding)
        return super().send_head()

    def send_compressed(self, path, compressed, encoding):
        f = open(compressed, "rb")  # noqa: SIM115 (the base class's way: copied, then closed)
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", encoding)
            self.send_header("Content-Length", str(size))
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise


def make_server(site, port=0, quiet=False, compressed=True, board=None):
    class Handler(SiteHandler):
        send_copies = compressed

        def log_message(self, format, *args):  # noqa: A002 (the base class names it so)
            if not quiet:
                super().log_message(format, *args)
    Handler.board = board
    handler = functools.partial(Handler, directory=site)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    args = sys.argv[1:]
    board = None
    if "--board" in args:
        at = args.index("--board")
        board = args[at + 1]
        del args[at:at + 2]
    site = args[0]
    port = int(args[1]) if len(args) > 1 else 0
    server = make_server(site, port, board=board)
    # The page offers sending only when opened as ?board: a plain host is asked nothing.
    with_board = f"?board (the board at {board})" if board else ""
    print(f"VELTORA on http://127.0.0.1:{server.server_address[1]}/{with_board} (Ctrl-C stops it)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
