"""TCP result channel of the stand-in, on the HTTP port plus one.

A client connects, subscribes with one frame of type 3 holding its task id,
sends heartbeats of type 3 and acknowledges a result with type 4. Frames are
little-endian: magic 0x3C2A2A2A (u32), type (u16), 0 (u16), body length N
(u32), the body, and N again (u32).

Per connection the stand-in takes one rule whose "path" is "channel" from the
rule store (see rules.py); without one it sends the subscribed task's result
message (the task's reply in its last scripted state) as a type-2 frame. Rule members:
  channel   "result" (default): send `frames` after the subscription;
            "silent": read frames, send nothing;
            "close": close the connection right after the subscription;
            "reset": reset the connection (RST) once the client's first
            frame has arrived (resetting at once could beat the client's
            own check that it is connected)
  frames    list of frames to send, in order; each an object with
              type          message type (default 2)
              body          text, or a JSON value sent as compact JSON; when
                            absent: the task's result message
              task_id       taskId written into the default result message
              members       members merged into the default result message
              length        body length to declare instead of the real one
              crc           trailing value instead of the body length
              body_hex      the body as bytes in hex (any bytes)
              nest          add "nested", this many nested arrays, to the
                            body (a JSON object)
              magic         magic to write instead of 0x3C2A2A2A
              byte_by_byte  send the frame one byte per write
              byte_pause_ms pause between the bytes of byte_by_byte (2 ms)
              pause_ms      pause before the frame is sent
              repeat        send the frame this many times (1)
            default: [{"type": 2}]
Every frame the stand-in receives is recorded with its raw bytes.

Control (see control_api.py): GET /__standin/channel_frames lists the
recorded frames; POST /__standin/channel {"listening": false} stops listening
so that connections are refused, {"listening": true} listens again. The port
stays bound in between: were it let go, any other socket on the machine (an
outgoing connection's ephemeral port among them) could take it, and the
stand-in could not listen there again.
"""

import json
import socket
import struct
import threading
import time

from hostile_replies import with_nested_member

MAGIC = 0x3C2A2A2A
HEADER = struct.Struct("<IHHI")
TRAILER = struct.Struct("<I")
TASK_STATUS, TASK_RESULT, HEART_BEAT, TASK_RESULT_ACK = 1, 2, 3, 4
CONNECTION_TIMEOUT_S = 30.0
LISTEN_BACKLOG = 128
BYTE_PAUSE_S = 0.002
MAX_CLIENT_BODY = 1 << 20


def encode_frame(frame_type, body, magic=MAGIC, length=None, crc=None):
    declared = len(body) if length is None else length
    trailer = len(body) if crc is None else crc
    return HEADER.pack(magic, frame_type, 0, declared) + body + TRAILER.pack(trailer)


def _read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_frame(connection):
    """(type, body, raw bytes) of the next frame, or None when the peer closed."""
    header = _read_exactly(connection, HEADER.size)
    if header is None:
        return None
    _, frame_type, _, length = HEADER.unpack(header)
    if length > MAX_CLIENT_BODY:
        return None
    rest = _read_exactly(connection, length + TRAILER.size)
    if rest is None:
        return None
    return frame_type, rest[:length], header + rest


class ResultChannel:
    def __init__(self, listener, app):
        self.listener = listener
        self.app = app
        self._lock = threading.Lock()
        self._frames = []
        self._listening = True
        app.control.extensions[("GET", "channel_frames")] = self._control_frames
        app.control.extensions[("POST", "channel")] = self._control_listening
        app.control.reset_hooks.append(self.reset)

    def start(self):
        threading.Thread(target=self._accept_loop, args=(self.listener,), name="result-channel",
                         daemon=True).start()

    # --- control ------------------------------------------------------------

    def reset(self):
        with self._lock:
            self._frames.clear()
        self._set_listening(True)

    def _control_frames(self, _query, _body):
        with self._lock:
            return 200, json.dumps(self._frames)

    def _control_listening(self, _query, body_text):
        request = json.loads(body_text or "{}")
        self._set_listening(bool(request.get("listening", True)))
        return 200, json.dumps({"ok": True})

    def _set_listening(self, listening):
        with self._lock:
            if listening and not self._listening:
                self.listener.listen(LISTEN_BACKLOG)
                self._listening = True
                self.start()
            elif not listening and self._listening:
                # Shutting a listening socket down wakes the accept loop and
                # refuses new connections; the socket keeps its bound port.
                self._listening = False
                self.listener.shutdown(socket.SHUT_RDWR)

    # --- connections ----------------------------------------------------------

    def _accept_loop(self, listener):
        while True:
            try:
                connection, _ = listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _record(self, task_id, frame):
        frame_type, body, raw = frame
        with self._lock:
            self._frames.append({"task_id": task_id, "type": frame_type, "body": body.decode("utf-8", "replace"),
                                 "hex": raw.hex()})

    def _serve(self, connection):
        rule = self.app.rules.take("channel") or {}
        mode = rule.get("channel", "result")
        with connection:
            connection.settimeout(CONNECTION_TIMEOUT_S)
            if mode == "reset":
                try:
                    read_frame(connection)
                except OSError:
                    pass
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                return
            try:
                subscription = read_frame(connection)
                if subscription is None:
                    return
                task_id = subscription[1].decode("utf-8", "replace")
                self._record(task_id, subscription)
                if mode == "close":
                    return
                if mode != "silent":
                    for frame_rule in rule.get("frames") or [{"type": TASK_RESULT}]:
                        self._send(connection, frame_rule, task_id)
                self._drain(connection, task_id)
            except OSError:
                return

    def _drain(self, connection, task_id):
        while True:
            frame = read_frame(connection)
            if frame is None:
                return
            self._record(task_id, frame)

    def _send(self, connection, frame_rule, task_id):
        data = encode_frame(frame_rule.get("type", TASK_RESULT), self._body(frame_rule, task_id),
                            frame_rule.get("magic", MAGIC), frame_rule.get("length"), frame_rule.get("crc"))
        for _ in range(frame_rule.get("repeat", 1)):
            if frame_rule.get("pause_ms"):
                time.sleep(frame_rule["pause_ms"] / 1000.0)
            if frame_rule.get("byte_by_byte"):
                connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
                pause = frame_rule.get("byte_pause_ms", BYTE_PAUSE_S * 1000) / 1000.0
                for index in range(len(data)):
                    connection.sendall(data[index:index + 1])
                    time.sleep(pause)
            else:
                connection.sendall(data)

    def _body(self, frame_rule, task_id):
        if "body_hex" in frame_rule:
            body = bytes.fromhex(frame_rule["body_hex"])
        else:
            body = frame_rule.get("body")
            if body is None:
                body = self._result_message(task_id, frame_rule)
            elif not isinstance(body, str):
                body = json.dumps(body, separators=(",", ":"))
            body = body.encode("utf-8")
        if frame_rule.get("nest"):
            body = with_nested_member(body, frame_rule["nest"])
        return body

    def _result_message(self, task_id, frame_rule):
        task = self.app.tasks.get(task_id)
        if task is not None:
            message = task.final_reply()  # a task scripted to fail reports its error here too
        else:
            message = {"taskId": task_id, "taskState": "3", "errCode": 0, "errInfo": "",
                       "taskResult": json.dumps({"key": ["00", "11"], "value": [0.5, 0.5]}, separators=(",", ":"))}
        message["taskId"] = frame_rule.get("task_id", task_id)
        message.update(frame_rule.get("members", {}))
        return json.dumps(message, separators=(",", ":"))


def bind_listener(host, port):
    """A socket bound to the port and listening. Address reuse lets it listen
    again while connections it accepted earlier still hold the port; the
    kernel never hands a port bound so as an outgoing connection's own."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind((host, port))
    except (OSError, OverflowError):
        listener.close()
        raise OSError("port %d is not free" % port)
    listener.listen(LISTEN_BACKLOG)
    return listener
