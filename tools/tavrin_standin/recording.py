"""Every request the stand-in receives, recorded as received."""

import threading


class Recorder:
    def __init__(self):
        self._lock = threading.Lock()
        self._requests = []

    def record(self, method, path, headers, raw_body, body, chunked, compressed):
        entry = {
            "method": method,
            "path": path,
            # Pairs in arrival order; a header may repeat.
            "headers": [[name, value] for name, value in headers],
            "chunked": chunked,
            "compressed": compressed,
            # The bytes as sent (after de-chunking), one character per byte.
            "raw_body": raw_body.decode("latin-1"),
            # The body after bzip2 decompression, as UTF-8 text.
            "body": body.decode("utf-8", errors="replace"),
        }
        with self._lock:
            self._requests.append(entry)

    def all(self, path=None):
        with self._lock:
            return [r for r in self._requests if path is None or r["path"] == path]

    def reset(self):
        with self._lock:
            self._requests.clear()
