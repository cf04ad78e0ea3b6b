"""The control API under "/__standin/" through which tests script the stand-in.

  POST /__standin/script    body: a list of rules (see rules.py); appended
  POST /__standin/reset     forget rules, recorded requests and tasks
  GET  /__standin/requests  recorded requests as a JSON list; ?path=/x filters
  GET  /__standin/tasks     the tasks created so far
  GET  /__standin/token     the token handed out by the log-in endpoints
"""

import json
import urllib.parse

PREFIX = "/__standin/"


class ControlApi:
    def __init__(self, rules, recorder, tasks, token):
        self.rules = rules
        self.recorder = recorder
        self.tasks = tasks
        self.token = token
        # Other modules add commands here: (method, command) -> handler(query, body_text) -> (status, text)
        self.extensions = {}
        self.reset_hooks = []

    def handle(self, method, target, body_text):
        """(status, JSON reply text) for a control request."""
        parsed = urllib.parse.urlsplit(target)
        command = parsed.path[len(PREFIX):]
        query = urllib.parse.parse_qs(parsed.query)
        try:
            if method == "POST" and command == "script":
                return 200, json.dumps({"ok": True, "rules": self.rules.add(json.loads(body_text))})
            if method == "POST" and command == "reset":
                self.rules.reset()
                self.recorder.reset()
                self.tasks.reset()
                for hook in self.reset_hooks:
                    hook()
                return 200, json.dumps({"ok": True})
            if method == "GET" and command == "requests":
                path = query.get("path", [None])[0]
                return 200, json.dumps(self.recorder.all(path))
            if method == "GET" and command == "tasks":
                return 200, json.dumps(self.tasks.summaries())
            if (method, command) in self.extensions:
                return self.extensions[(method, command)](query, body_text)
            if method == "GET" and command == "token":
                return 200, json.dumps({"token": self.token})
        except ValueError as error:
            return 400, json.dumps({"ok": False, "error": str(error)})
        except Exception as error:  # noqa: BLE001 - the test that asked must see why, not a closed connection
            return 500, json.dumps({"ok": False, "error": "%s: %s" % (type(error).__name__, error)})
        return 404, json.dumps({"ok": False, "error": "unknown control request " + method + " " + parsed.path})
