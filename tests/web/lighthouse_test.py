#!/usr/bin/python3
"""Lighthouse on the built page, as a phone and as a desktop: accessibility (every control
named; only the game's own fixed colours may fail their contrast), best practices and SEO.
Performance, which a shared machine makes flap, is only printed here: bench/web_lighthouse.py
gives its median.

    lighthouse_test.py --site SITE --lighthouse DIR [unittest options]

DIR is where npm installs Lighthouse (the pinned version), once.
"""
import argparse
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402 (after the path it is found on)
import lighthouse  # noqa: E402

OPTIONS = None
# The colours of the game's windows are its own, whatever their contrast.
MAY_FAIL = {"color-contrast"}


class Scores(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program = lighthouse.install(os.path.abspath(OPTIONS.lighthouse))
        cls.site = browser.Site(OPTIONS.site)

    @classmethod
    def tearDownClass(cls):
        cls.site.close()

    def test_accessibility_best_practices_and_seo_as_a_phone_and_as_a_desktop(self):
        for form_factor in ("mobile", "desktop"):
            with self.subTest(form_factor):
                scores, failing = lighthouse.run(self.program, self.site.url, form_factor)
                print(f"\n  {form_factor}: " + ", ".join(f"{k} {v}" for k, v in scores.items()),
                      file=sys.stderr)
                self.assertEqual([f for f in failing if f[0] not in MAY_FAIL], [])
                self.assertGreaterEqual(scores["accessibility"], 90)
                self.assertEqual(scores["best-practices"], 100)
                self.assertEqual(scores["seo"], 100)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--lighthouse", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
