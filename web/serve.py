#!/usr/bin/python3
"""Serves the built site on the loopback address as a static host that knows compressed files
would: a request for a file that has a .br or .gz copy beside it (web/finish_site.py writes
them) gets that copy, with its Content-Encoding, when the browser says it takes it.

    serve.py SITE [PORT]     (PORT 0: one the system chooses; the address is printed)
"""
import functools
import http.server
import os
import sys

ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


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


def make_server(site, port=0, quiet=False, compressed=True):
    class Handler(SiteHandler):
        send_copies = compressed

        def log_message(self, format, *args):  # noqa: A002 (the base class names it so)
            if not quiet:
                super().log_message(format, *args)
    handler = functools.partial(Handler, directory=site)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    site = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 0
    server = make_server(site, port)
    print(f"VELTORA on http://127.0.0.1:{server.server_address[1]}/ (Ctrl-C stops it)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
