#!/usr/bin/python3
"""The README's picture of the web page: headless Chromium on the built site, the title window
with the race window moved beside it, a run under way; cropped to the two windows.

    web/screenshot.py --site build-web/web/site [--out docs/screenshots/web-page.png]
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser  # noqa: E402 (after the path it is found on)
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402

MARGIN = 16


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--out", default="docs/screenshots/web-page.png")
    options = parser.parse_args()
    site = browser.Site(options.site)
    chromium = browser.Browser()
    try:
        driver = chromium.driver
        driver.get(site.url)
        while not driver.execute_script("return window.veltora && veltora.firstFrameMs"):
            time.sleep(0.02)
        driver.find_element("css selector", "[data-name='Form1.Button1']").click()
        time.sleep(0.2)
        bar = driver.find_element("css selector", ".window[data-name='frmMain'] .caption")
        ActionChains(driver).click_and_hold(bar).move_by_offset(350, 0).release().perform()
        driver.find_element("css selector", "[data-name='frmMain.btnstart']").click()
        time.sleep(1.2)
        box = driver.execute_script(
            "const rs = [...document.querySelectorAll('.window:not([hidden])')]"
            ".map(w => w.getBoundingClientRect());"
            "return [Math.min(...rs.map(r => r.left)), Math.min(...rs.map(r => r.top)),"
            "        Math.max(...rs.map(r => r.right)), Math.max(...rs.map(r => r.bottom))];")
        shot = chromium.screenshot()
        left, top, right, bottom = (round(v) for v in box)
        shot.crop((max(0, left - MARGIN), max(0, top - MARGIN), min(shot.width, right + MARGIN),
                   min(shot.height, bottom + MARGIN))).save(options.out, optimize=True)
        print(options.out)
    finally:
        chromium.close()
        site.close()


if __name__ == "__main__":
    main()
