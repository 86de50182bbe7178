"""The page in headless Chromium for the web tests and the web benchmark: a loopback server
for the built site, and a fresh browser driven through Debian's chromedriver."""
import functools
import io
import os
import shutil
import socket
import sys
import tempfile
import threading

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import serve  # noqa: E402 (after the path it is found on)

WINDOW_SIZE = (1280, 900)


class Site:
    """Serves a folder on 127.0.0.1 as web/serve.py does (compressed=False: as a host that
    knows no compressed copies; board="HOST:PORT": forwarding /board/ there), on a port of the
    system's choosing."""

    def __init__(self, folder, compressed=True, board=None):
        self.server = serve.make_server(folder, quiet=True, compressed=compressed, board=board)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        # Every request the server read, as "METHOD PATH": what the page asked of its host.
        self.requests = []
        made = self.server.RequestHandlerClass
        requests = self.requests

        class Recording(made.func):
            def parse_request(self):
                read = super().parse_request()
                if read:
                    requests.append(f"{self.command} {self.path}")
                return read
        self.server.RequestHandlerClass = functools.partial(Recording, *made.args, **made.keywords)
        # Connections accepted and not yet done with. Chromium opens some before it needs them,
        # and a handler thread waiting on one would still answer after the server closed.
        self.connections = set()
        self.connections_lock = threading.Lock()
        serve_connection = self.server.process_request
        end_connection = self.server.shutdown_request

        def process_request(connection, client_address):
            with self.connections_lock:
                self.connections.add(connection)
            serve_connection(connection, client_address)

        def shutdown_request(connection):
            with self.connections_lock:
                self.connections.discard(connection)
            end_connection(connection)
        self.server.process_request = process_request
        self.server.shutdown_request = shutdown_request
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        """Gone as a host that stopped is gone: nothing more is answered, not even on a
        connection the browser opened in advance."""
        self.server.shutdown()
        self.server.server_close()
        with self.connections_lock:
            for connection in self.connections:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass  # the peer went first


def _program(name, variable, package):
    found = os.environ.get(variable) or shutil.which(name)
    if not found:
        raise RuntimeError(f"{name} is not on PATH (Debian package {package}), "
                           f"nor named by {variable}")
    return found


def chromium_path():
    return _program("chromium", "VELTORA_CHROMIUM", "chromium")


def chromedriver_path():
    return _program("chromedriver", "VELTORA_CHROMEDRIVER", "chromium-driver")


class Browser:
    """Headless Chromium with a profile of its own, which goes when it closes."""

    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="veltora-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_path()
        for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", f"--user-data-dir={self.profile}",
                    f"--window-size={WINDOW_SIZE[0]},{WINDOW_SIZE[1]}",
                    "--force-device-scale-factor=1", "--hide-scrollbars"]:
            options.add_argument(arg)
        # Chromium's sandbox will not start as root; as anyone else it stays on.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver_path()), options=options)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def screenshot(self):
        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")

    def console_errors(self):
        return [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
