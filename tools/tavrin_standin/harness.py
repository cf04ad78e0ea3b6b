"""Starts the cloud stand-in for a test or an example, scripts it, reads what
it received, and stops it.

    with StandIn() as service:
        service.script([{"path": "/task/realQuantum/run", "error_code": 33, "times": 1}])
        ... use service.base_url ...
        bodies = [r["body"] for r in service.requests("/task/realQuantum/run")]
"""

import json
import os
import selectors
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "server.py")
# Bounds, not pauses: generous, so that a loaded machine (a parallel build
# beside the tests) does not fail a test that would pass.
START_TIMEOUT_S = 60.0
CONTROL_TIMEOUT_S = 60.0
STOP_TIMEOUT_S = 10.0


class StandInError(RuntimeError):
    pass


class StandIn:
    def __init__(self, python=None, host="127.0.0.1", verbose=False, tls=False):
        """With `tls` the HTTP API speaks HTTPS with a self-signed certificate."""
        self.host = host
        self.port = None
        self.tls = tls
        self._python = python or sys.executable
        self._verbose = verbose
        self._process = None

    # --- life cycle ---------------------------------------------------------

    def start(self):
        command = [self._python, SERVER, "--host", self.host, "--port", "0"]
        if self._verbose:
            command.append("--verbose")
        if self.tls:
            command.append("--tls")
        self._process = subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        try:
            self.port = self._read_port()
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        process, self._process = self._process, None
        if process is None:
            return
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        process.stdout.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc_info):
        self.stop()

    def _read_port(self):
        deadline = time.monotonic() + START_TIMEOUT_S
        line = b""
        with selectors.DefaultSelector() as selector:
            selector.register(self._process.stdout, selectors.EVENT_READ)
            while not line.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not selector.select(remaining):
                    raise StandInError("the stand-in did not start within %.0f s" % START_TIMEOUT_S)
                piece = os.read(self._process.stdout.fileno(), 256)
                if not piece:
                    raise StandInError("the stand-in exited before listening")
                line += piece
        words = line.decode().split()
        if len(words) != 2 or words[0] != "LISTENING":
            raise StandInError("unexpected start line: %r" % line)
        return int(words[1])

    # --- addresses ----------------------------------------------------------

    @property
    def base_url(self):
        return "%s://%s:%d" % ("https" if self.tls else "http", self.host, self.port)

    @property
    def channel_port(self):
        return self.port + 1

    # --- control API ----------------------------------------------------------

    def script(self, rules):
        """Appends rules (a list of dicts, see the stand-in's README)."""
        return self._control("POST", "script", rules)

    def reset(self):
        self._control("POST", "reset", {})

    def requests(self, path=None):
        """Recorded requests, oldest first; only those to `path` when given."""
        suffix = "requests" if path is None else "requests?path=" + urllib.request.quote(path)
        return self._control("GET", suffix)

    def bodies(self, path):
        """The decoded body texts of the requests to `path`."""
        return [request["body"] for request in self.requests(path)]

    def tasks(self):
        return self._control("GET", "tasks")

    def token(self):
        return self._control("GET", "token")["token"]

    def _control(self, method, command, payload=None):
        data = None if payload is None else json.dumps(payload).encode("utf-8")
        request = urllib.request.Request(self.base_url + "/__standin/" + command, data=data, method=method)
        # The control API trusts its own stand-in's throwaway certificate, and nothing else does.
        context = ssl._create_unverified_context() if self.tls else None
        try:
            with urllib.request.urlopen(request, timeout=CONTROL_TIMEOUT_S, context=context) as reply:
                return json.loads(reply.read().decode("utf-8"))
        except urllib.error.HTTPError as error:
            raise StandInError("control request %s failed with status %d: %s"
                               % (command, error.code, error.read().decode("utf-8", "replace"))) from None
