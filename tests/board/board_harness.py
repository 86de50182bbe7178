"""Starts what the board's tests and benchmarks talk to: veltora-board itself on 127.0.0.1, and a
PostgreSQL server of Debian's in a temporary folder on a free loopback port, run as a user
that is not root, stopped afterwards."""

import glob
import http.client
import json
import os
import pwd
import shutil
import socket
import subprocess
import tempfile
import time


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Board:
    """One veltora-board process; stopped (or killed) by the test. A board stopped with
    SIGTERM must end with status 0 (a sanitizer's report makes it fail): those that did not
    are noted in `bad_ends`."""

    bad_ends = []

    def __init__(self, program, db, *extra, workers=2, rate="0", threads=None, cpus=None):
        self.program, self.db, self.workers = program, db, workers
        self.extra = ("--rate", rate, *extra) + (("--threads", threads) if threads else ())
        # The board and its workers on these processors only (taskset's list), if given.
        self.pin = ["taskset", "-c", cpus] if cpus else []
        self.process = None
        self.port = None
        # Its standard error goes to a file, which never fills up as a pipe would.
        self.log = tempfile.TemporaryFile(mode="w+")
        self.start()

    def log_text(self):
        self.log.seek(0)
        return self.log.read()

    def start(self):
        self.process = subprocess.Popen(
            self.pin + [self.program, "--db", self.db, "--listen", "127.0.0.1:0",
             "--workers", str(self.workers), *self.extra],
            stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "listening on" not in line:
            self.process.wait(10)
            raise RuntimeError("the board did not start: " + line + self.log_text())
        self.port = int(line.rsplit(":", 1)[1])

    def request(self, method, path, body=None, headers=None, timeout=60):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            data = response.read()
            return response.status, dict(response.getheaders()), data
        finally:
            conn.close()

    def json(self, method, path, body=None, headers=None):
        status, _, data = self.request(method, path, body, headers)
        return status, json.loads(data) if data else None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            if self.process.returncode != 0:
                self.bad_ends.append((self.process.returncode, self.log_text()[-3000:]))

    def kill(self):
        self.process.kill()
        self.process.wait()


class Postgres:
    """A throwaway PostgreSQL cluster; `url(db)` for a database in it."""

    def __init__(self):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not bins:
            raise RuntimeError("PostgreSQL is not installed (Debian's postgresql package)")
        self.bin = os.path.dirname(bins[-1])
        self.folder = tempfile.mkdtemp(prefix="veltora-board-pg-")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.prefix = []
        if os.geteuid() == 0:
            # The server refuses to run as root: it runs as the package's own user.
            user = pwd.getpwnam("postgres")
            os.chown(self.folder, user.pw_uid, user.pw_gid)
            self.prefix = ["runuser", "-u", "postgres", "--"]
        self._run("initdb", "-D", self.data, "-A", "trust", "-U", "board", "-E", "UTF8",
                  "--no-sync")
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w",
                  "-t", "60", "-o",
                  f"-h 127.0.0.1 -p {self.port} -k {self.folder} -c max_connections=300 "
                  "-c shared_buffers=64MB", "start")

    def server_pid(self):
        with open(os.path.join(self.data, "postmaster.pid")) as f:
            return int(f.readline())

    def _run(self, program, *args):
        subprocess.run(self.prefix + [os.path.join(self.bin, program), *args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def create(self, name):
        subprocess.run(self.prefix + [os.path.join(self.bin, "createdb"), "-h", "127.0.0.1",
                                      "-p", str(self.port), "-U", "board", name], check=True)
        return self.url(name)

    def url(self, name):
        return f"postgresql://board@127.0.0.1:{self.port}/{name}"

    def stop(self):
        try:
            self._run("pg_ctl", "-D", self.data, "-m", "immediate", "-w", "stop")
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


HEADER = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n"


def game(i, header=HEADER):
    """A recorded game that finishes one run: start, play until the box, close it, leave."""
    return (header + "click Form1.Button1\nclick frmMain.btnstart\n"
            f"wait {5000 + i}\nok\nclose Form1\n")
