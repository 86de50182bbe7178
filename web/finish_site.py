#!/usr/bin/python3
"""Finishes the built site (the folder given): writes its service worker, which keeps every
file of the site for the page to play offline, and beside each file that compresses a .br and
a .gz copy, for a host that serves those to a browser that takes them (web/serve.py does).

    finish_site.py SITE SERVICE_WORKER_TEMPLATE
"""
import gzip
import hashlib
import json
import os
import sys

import brotli

# What the page never asks for, and what this writes itself.
LEFT_OUT = {"characters.txt", "service_worker.js"}
COMPRESSED_SUFFIXES = (".br", ".gz")
# Already compressed files (fonts, PNGs) gain nothing.
COMPRESSIBLE = (".wasm", ".js", ".css", ".html", ".svg", ".webmanifest")


def site_files(site):
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            if name in LEFT_OUT or name.endswith(COMPRESSED_SUFFIXES):
                continue
            files.append(os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/"))
    return sorted(files)


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    site, template = sys.argv[1], sys.argv[2]
    files = site_files(site)
    build = hashlib.sha256()
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        build.update(name.encode() + b"\0" + hashlib.sha256(data).digest())
        if name.endswith(COMPRESSIBLE):
            # mtime 0: the same bytes for the same file, build after build.
            write_if_changed(os.path.join(site, name + ".gz"),
                             gzip.compress(data, compresslevel=9, mtime=0))
            write_if_changed(os.path.join(site, name + ".br"), brotli.compress(data, quality=11))
    with open(template, encoding="utf-8") as f:
        worker = f.read()
    # The page's address itself stands for index.html.
    kept = ["./"] + files
    worker = (worker.replace("'@BUILD@'", json.dumps(build.hexdigest()[:16]))
                    .replace("['@FILES@']", json.dumps(kept)))
    with open(os.path.join(site, "service_worker.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    for name in ["service_worker.js"]:
        data = worker.encode()
        write_if_changed(os.path.join(site, name + ".gz"),
                         gzip.compress(data, compresslevel=9, mtime=0))
        write_if_changed(os.path.join(site, name + ".br"), brotli.compress(data, quality=11))


if __name__ == "__main__":
    main()
