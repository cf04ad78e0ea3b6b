"""HTTP side of the stand-in: reads a request (chunked or sized, bzip2 or
plain), records it, applies a scripted rule or the default reply, answers."""

import bz2
import http.server
import json
import socketserver
import time

from control_api import PREFIX
from hostile_replies import with_nested_member

REPLY_CHUNK = 1 << 16


class StandInHttpServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A loaded machine may leave many connections waiting to be accepted; the
    # library's backlog of 5 would make later ones wait for SYN retries.
    request_queue_size = 128

    def __init__(self, address, app):
        super().__init__(address, StandInHandler, bind_and_activate=False)
        self.app = app

    def server_bind(self):
        # The base class looks the host name up, which can stall without DNS.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    def use_tls(self, context):
        """Serves HTTPS from now on. The handshake runs on the handler's
        thread, so a client that refuses the certificate stalls nothing."""
        self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        # A client that drops the connection (a refused certificate among
        # others) is part of what the tests do, not an error of the stand-in.
        if self.app.verbose:
            super().handle_error(request, client_address)


class StandInHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        if hasattr(self.connection, "do_handshake"):
            self.connection.do_handshake()

    def log_message(self, format, *args):
        if self.server.app.verbose:
            super().log_message(format, *args)

    def do_GET(self):
        self._handle()

    def do_POST(self):
        self._handle()

    def _handle(self):
        app = self.server.app
        chunked = "chunked" in self.headers.get("Transfer-Encoding", "").lower()
        raw = self._read_chunked() if chunked else self._read_sized()
        body, compressed = _decode_body(raw)
        path = self.path
        if path.startswith(PREFIX):
            status, text = app.control.handle(self.command, path, body.decode("utf-8", errors="replace"))
            self._send(status, text.encode("utf-8"))
            return
        app.recorder.record(self.command, path, self.headers.items(), raw, body, chunked, compressed)
        self._answer(app, path, body.decode("utf-8", errors="replace"))

    def _answer(self, app, path, body_text):
        rule = app.rules.take(path) or {}
        if rule.get("delay_ms"):
            time.sleep(rule["delay_ms"] / 1000.0)
        if rule.get("close"):
            self.close_connection = True
            return
        status = rule.get("status", 200)
        if "reply_file" in rule:
            with open(rule["reply_file"], "rb") as source:
                reply = source.read()
        elif "reply_hex" in rule:
            reply = bytes.fromhex(rule["reply_hex"])
        elif "reply" in rule:
            reply = rule["reply"] if rule.get("raw") else json.dumps(rule["reply"], separators=(",", ":"))
        elif "error_code" in rule:
            reply = json.dumps({"errCode": rule["error_code"], "errInfo": rule.get("error_info", "scripted error")})
        else:
            default = app.service.reply(path, body_text, rule.get("task"))
            if default is None:
                status, reply = 404, "<html><body>404 Not Found</body></html>"
            else:
                status = rule.get("status", default[0])
                reply = default[1]
        data = reply.encode("utf-8") if isinstance(reply, str) else bytes(reply)
        if rule.get("nest"):
            data = with_nested_member(data, rule["nest"])
        if "repeat" in rule:
            data = data * rule["repeat"]
        if rule.get("bzip2"):
            data = bz2.compress(data, 9)
        self._send(status, data, rule.get("chunked", False), rule.get("content_length"))

    def _send(self, status, data, chunked=False, content_length=None):
        self.send_response(status)
        self.send_header("Content-Type", "application/json;charset=UTF-8")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(data) if content_length is None else content_length))
        self.send_header("Connection", "close")
        self.end_headers()
        if chunked:
            for start in range(0, len(data), REPLY_CHUNK):
                piece = data[start:start + REPLY_CHUNK]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.wfile.write(data)
        self.close_connection = True

    def _read_sized(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _read_chunked(self):
        parts = []
        while True:
            size_line = self.rfile.readline()
            if not size_line:
                break
            size = int(size_line.split(b";", 1)[0].strip() or b"0", 16)
            if size == 0:
                # Trailer lines up to the empty line end the body.
                while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                    pass
                break
            parts.append(self.rfile.read(size))
            self.rfile.readline()
        return b"".join(parts)


def _decode_body(raw):
    """(decoded body, whether it was bzip2) for the received bytes."""
    if raw.startswith(b"BZh"):
        try:
            return bz2.decompress(raw), True
        except (OSError, ValueError, EOFError):
            return raw, False
    return raw, False
