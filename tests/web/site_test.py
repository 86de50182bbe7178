#!/usr/bin/python3
"""The site's finishing step (web/finish_site.py: the service worker's list of files, the
compressed copies) and its server (web/serve.py: a compressed copy only to a browser that takes
it, nothing outside the folder), on a small site made here."""
import brotli
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402 (after the path it is found on)

WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")

FILES = {
    "index.html": b"<!DOCTYPE html><title>t</title>" + b"<p>page</p>" * 200,
    "desktop.js": b"'use strict';\n" + b"const a = 1;\n" * 300,
    "veltora-module.wasm": bytes(range(256)) * 40,
    "fonts/dejavu-sans.woff2": b"wOF2" + bytes(500),
    "fonts/characters.txt": b"abc",
}


def make_site():
    site = tempfile.mkdtemp(prefix="veltora-site-")
    for name, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(site, name)), exist_ok=True)
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)
    return site


def finish(site):
    subprocess.run([sys.executable, os.path.join(WEB, "finish_site.py"), site,
                    os.path.join(WEB, "service_worker.js")], check=True)
    with open(os.path.join(site, "service_worker.js"), encoding="utf-8") as f:
        worker = f.read()
    build = re.search(r"const BUILD = (\"[^\"]*\");", worker)
    files = re.search(r"const FILES = (\[[^\]]*\]);", worker)
    return json.loads(build.group(1)), json.loads(files.group(1))


class FinishingTheSite(unittest.TestCase):
    def setUp(self):
        self.site = make_site()

    def tearDown(self):
        shutil.rmtree(self.site)

    def test_the_worker_keeps_every_file_the_page_asks_for_and_nothing_else(self):
        _, files = finish(self.site)
        self.assertEqual(files, ["./", "desktop.js", "fonts/dejavu-sans.woff2", "index.html",
                                 "veltora-module.wasm"])
        # Run again over its own output: the compressed copies and the worker stay out.
        _, again = finish(self.site)
        self.assertEqual(again, files)

    def test_compressed_copies_hold_the_file_and_only_compressible_files_get_them(self):
        finish(self.site)
        for name in ("index.html", "desktop.js", "veltora-module.wasm", "service_worker.js"):
            with open(os.path.join(self.site, name), "rb") as f:
                data = f.read()
            with open(os.path.join(self.site, name + ".gz"), "rb") as f:
                self.assertEqual(gzip.decompress(f.read()), data, name)
            with open(os.path.join(self.site, name + ".br"), "rb") as f:
                self.assertEqual(brotli.decompress(f.read()), data, name)
        self.assertFalse(os.path.exists(os.path.join(self.site, "fonts/dejavu-sans.woff2.gz")))

    def test_a_changed_file_names_a_new_build_and_the_same_files_the_same(self):
        first, _ = finish(self.site)
        self.assertEqual(finish(self.site)[0], first)
        with open(os.path.join(self.site, "veltora-module.wasm"), "ab") as f:
            f.write(b"\0")
        changed, _ = finish(self.site)
        self.assertNotEqual(changed, first)
        with open(os.path.join(self.site, "veltora-module.wasm.gz"), "rb") as f:
            self.assertEqual(len(gzip.decompress(f.read())),
                             len(FILES["veltora-module.wasm"]) + 1)


class Serving(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = make_site()
        finish(cls.site)
        cls.server = browser.Site(cls.site)
        cls.url = cls.server.url.rstrip("/")

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.site)

    def get(self, path, accept=None, method="GET"):
        request = urllib.request.Request(self.url + path, method=method)
        if accept is not None:
            request.add_header("Accept-Encoding", accept)
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, b""

    def test_a_compressed_copy_goes_only_to_a_browser_that_takes_it(self):
        wasm = FILES["veltora-module.wasm"]
        for accept, coding in [("gzip, deflate, br", "br"), ("br", "br"), ("gzip", "gzip"),
                               ("br;q=0, gzip", "gzip"), ("BR", "br"), ("gzip;q=0", None),
                               ("identity", None), (None, None), ("br;q=zero", None),
                               ("x" * 5000, None)]:
            with self.subTest(accept=accept):
                status, headers, body = self.get("/veltora-module.wasm", accept)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], "application/wasm")
                self.assertEqual(headers.get("Content-Encoding"), coding)
                decode = {"br": brotli.decompress, "gzip": gzip.decompress,
                          None: lambda data: data}[coding]
                self.assertEqual(decode(body), wasm)
                self.assertEqual(int(headers["Content-Length"]), len(body))

    def test_the_folder_address_is_the_page_and_a_head_sends_no_body(self):
        status, headers, body = self.get("/?distance=1000", "gzip")
        self.assertEqual((status, headers.get("Content-Encoding")), (200, "gzip"))
        self.assertEqual(gzip.decompress(body), FILES["index.html"])
        status, headers, body = self.get("/desktop.js", "br", method="HEAD")
        self.assertEqual((status, headers.get("Content-Encoding"), body), (200, "br", b""))

    def test_a_host_without_copies_sends_the_file_itself(self):
        plain = browser.Site(self.site, compressed=False)
        try:
            with urllib.request.urlopen(urllib.request.Request(
                    plain.url + "veltora-module.wasm", headers={"Accept-Encoding": "br, gzip"}),
                    timeout=10) as response:
                self.assertIsNone(response.headers.get("Content-Encoding"))
                self.assertEqual(response.read(), FILES["veltora-module.wasm"])
        finally:
            plain.close()

    def test_nothing_outside_the_folder_and_nothing_missing_is_served(self):
        for path in ("/../site_test.py", "/%2e%2e/%2e%2e/etc/passwd", "/nothing.js",
                     "/fonts/../../x"):
            with self.subTest(path):
                self.assertEqual(self.get(path, "br, gzip")[0], 404)


if __name__ == "__main__":
    unittest.main(verbosity=2)
