"""Local stand-in of the cloud service, for tests and examples.

    python3 server.py [--host 127.0.0.1] [--port 0] [--tls] [--verbose]

Binds the HTTP API on port P and the TCP result channel on P+1 (with port 0
it picks a P for which both are free), then prints "LISTENING <P>" on one
line. It reads no credentials: every log-in succeeds unless a script says
otherwise, and the token it hands out is new for every run. With --tls the
HTTP API speaks HTTPS with a self-signed certificate made for this run (by
the openssl program), which a client that verifies certificates must refuse.
"""

import argparse
import os
import secrets
import ssl
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from control_api import ControlApi  # noqa: E402
from http_handler import StandInHttpServer  # noqa: E402
from recording import Recorder  # noqa: E402
from result_channel import ResultChannel, bind_listener  # noqa: E402
from rules import RuleStore  # noqa: E402
from service_api import ServiceApi  # noqa: E402
from task_model import TaskModel  # noqa: E402

PORT_PICK_TRIES = 100
PARENT_CHECK_S = 0.5


class App:
    """What every part of the stand-in shares."""

    def __init__(self, verbose):
        self.verbose = verbose
        run_tag = secrets.token_hex(4)
        self.token = "standin-token-" + secrets.token_hex(16)
        self.rules = RuleStore()
        self.recorder = Recorder()
        self.tasks = TaskModel(run_tag)
        self.service = ServiceApi(self.tasks, self.token)
        self.control = ControlApi(self.rules, self.recorder, self.tasks, self.token)


def self_signed_context(directory, host):
    """A server context with a fresh self-signed certificate for `host`."""
    key, certificate = os.path.join(directory, "key.pem"), os.path.join(directory, "certificate.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", certificate, "-days", "1", "-subj", "/CN=" + host,
                    "-addext", "subjectAltName=IP:" + host],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


def bind_pair(host, port, app):
    """The HTTP server on P and the result channel's listener on P+1."""
    tries = 1 if port else PORT_PICK_TRIES
    for _ in range(tries):
        http_server = StandInHttpServer((host, port), app)
        try:
            http_server.server_bind()
            chosen = http_server.server_address[1]
            channel = bind_listener(host, chosen + 1)
        except OSError:
            http_server.server_close()
            if port:
                raise
            continue
        http_server.server_activate()
        return http_server, channel, chosen
    raise OSError("no free pair of ports found")


def stop_with_parent(server):
    """Ends the stand-in when the process that started it is gone, so that a
    test run that crashes leaves no server behind."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(PARENT_CHECK_S)
        server.shutdown()

    threading.Thread(target=watch, name="parent-watch", daemon=True).start()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--tls", action="store_true", help="serve HTTPS with a self-signed certificate")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()

    app = App(args.verbose)
    http_server, channel, port = bind_pair(args.host, args.port, app)
    certificate_dir = tempfile.TemporaryDirectory(prefix="tavrin-standin-")
    if args.tls:
        http_server.use_tls(self_signed_context(certificate_dir.name, args.host))
    ResultChannel(channel, app).start()
    stop_with_parent(http_server)
    print("LISTENING %d" % port, flush=True)
    try:
        http_server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        http_server.server_close()
        channel.close()
        certificate_dir.cleanup()


if __name__ == "__main__":
    main()
