"""A loopback port that takes every connection, closes it at once and counts
it: a client that must not reach it shows whether it tried. It listens in a
child process, since the module's calls hold the interpreter lock, so that a
thread of the test could not take a connection before the call has ended."""
import os
import subprocess
import sys

_SERVE = r"""
import socket, sys
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(64)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    # Told before the close, so the count is in the pipe by the time the client sees the end.
    print("c", flush=True)
    connection.close()
"""


class CountingListener:
    def __enter__(self):
        self._process = subprocess.Popen([sys.executable, "-c", _SERVE], stdout=subprocess.PIPE)
        self.port = int(self._process.stdout.readline())
        os.set_blocking(self._process.stdout.fileno(), False)
        self._count = 0
        return self

    def __exit__(self, *exc):
        self._process.kill()
        self._process.wait()
        self._process.stdout.close()

    @property
    def connections(self):
        """The connections taken so far that a client has seen closed."""
        while True:
            try:
                chunk = os.read(self._process.stdout.fileno(), 4096)
            except BlockingIOError:
                return self._count
            if not chunk:
                return self._count
            self._count += chunk.count(b"c")
