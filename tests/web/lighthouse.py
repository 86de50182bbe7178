"""Lighthouse (npm `lighthouse`, at LIGHTHOUSE_VERSION, installed by the test script) run on
the built page with Debian's Chromium, for the web tests' gate and bench/web_lighthouse.py."""
import json
import os
import subprocess
import tempfile

import browser

LIGHTHOUSE_VERSION = "12.2.3"
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")


def install(prefix):
    """Lighthouse in the folder `prefix` (npm install --prefix), once; its program's path."""
    program = os.path.join(prefix, "node_modules", ".bin", "lighthouse")
    stamp = os.path.join(prefix, "installed-" + LIGHTHOUSE_VERSION)
    if not (os.path.exists(program) and os.path.exists(stamp)):
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--save-exact",
                        "--prefix", prefix, f"lighthouse@{LIGHTHOUSE_VERSION}"],
                       check=True, stdout=subprocess.DEVNULL)
        open(stamp, "w").close()
    return program


def run(program, url, form_factor):
    """One run on `url` as a phone ("mobile") or a desktop ("desktop"): {category: score
    0..100} and the audits of the gated categories that did not pass, as [(id, title)]."""
    flags = ["--headless=new", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    with tempfile.TemporaryDirectory(prefix="veltora-lighthouse-") as folder:
        report = os.path.join(folder, "report.json")
        command = [program, url, "--quiet", "--output=json", f"--output-path={report}",
                   "--only-categories=" + ",".join(CATEGORIES),
                   "--chrome-flags=" + " ".join(flags + [f"--user-data-dir={folder}/profile"])]
        if form_factor == "desktop":
            command.append("--preset=desktop")
        subprocess.run(command, check=True, timeout=300,
                       env={**os.environ, "CHROME_PATH": browser.chromium_path()},
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with open(report, encoding="utf-8") as f:
            result = json.load(f)
    scores = {name: round(100 * result["categories"][name]["score"]) for name in CATEGORIES}
    failing = []
    for name in CATEGORIES[1:]:
        for ref in result["categories"][name]["auditRefs"]:
            audit = result["audits"][ref["id"]]
            if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 1:
                failing.append((ref["id"], audit["title"]))
    return scores, failing
