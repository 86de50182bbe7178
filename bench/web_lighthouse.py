#!/usr/bin/python3
"""Lighthouse's scores for the web page, as a phone and as a desktop: the median of several
runs (performance flaps on a shared machine), with the least and the most seen.

    web_lighthouse.py --site build-web/web/site [--runs 5] [--plain] [--lighthouse DIR]

The site is served on 127.0.0.1 by web/serve.py (compressed copies where the browser takes
them), or with --plain as a host that knows none. Lighthouse comes
from npm into DIR (default build-web/lighthouse). Nothing here is a pass or a fail.
"""
import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402 (after the path it is found on)
import lighthouse  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--lighthouse", default=os.path.join("build-web", "lighthouse"))
    options = parser.parse_args()

    program = lighthouse.install(os.path.abspath(options.lighthouse))
    site = browser.Site(options.site, compressed=not options.plain)
    url = site.url
    try:
        print("load average at the start: " + " ".join(f"{v:.1f}" for v in os.getloadavg())
              + f" on {os.cpu_count()} CPUs; served " + ("plain" if options.plain else
                                                         "with compressed copies"))
        for form_factor in ("mobile", "desktop"):
            runs = []
            for _ in range(options.runs):
                scores, _ = lighthouse.run(program, url, form_factor)
                runs.append(scores)
            line = ", ".join(
                f"{name} {statistics.median(r[name] for r in runs):.0f}"
                f" ({min(r[name] for r in runs)}–{max(r[name] for r in runs)})"
                for name in lighthouse.CATEGORIES)
            print(f"{form_factor}, median of {options.runs} (least–most): {line}")
    except subprocess.CalledProcessError as error:
        sys.exit(f"lighthouse failed: {error.stderr.decode(errors='replace')[-2000:]}")
    finally:
        site.close()


if __name__ == "__main__":
    main()
