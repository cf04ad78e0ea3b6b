"""Scripted behaviours: rules that change how the stand-in answers a path.

A rule is a JSON object:
  path        endpoint path the rule applies to (required, exact match)
  times       how many requests it applies to (absent: every request)
  reply       the reply: a JSON value, sent as compact JSON, or with raw=true
              a text sent as it is
  raw         send `reply` as given (a string) instead of as JSON
  reply_hex   the reply as bytes in hex, sent as they are (any bytes, also
              ones that are not UTF-8)
  reply_file  path of a file whose bytes are the reply (a large reply for a
              benchmark)
  nest        add a member "nested" holding this many arrays nested in each
              other to the reply (a JSON object)
  status      HTTP status of the reply (default 200)
  error_code  reply {"errCode": n, "errInfo": error_info} instead of the
              default reply (ignored when `reply` is given)
  error_info  text for error_code (default "scripted error")
  delay_ms    wait this long before answering
  close       close the connection without any reply
  bzip2       compress the reply body with bzip2
  repeat      send the reply body this many times over (a large reply from a
              short rule)
  chunked     send the reply in chunked transfer encoding, without a length
  task        for a submission path without `reply`: options of the task it
              creates: {"states": [...], "members": {...}, "errCode": n,
              "errInfo": "...", "task_id": "..."}
The first rule whose path matches and whose `times` are not used up applies.
"""

import threading


class RuleStore:
    def __init__(self):
        self._lock = threading.Lock()
        self._rules = []

    def add(self, rules):
        if isinstance(rules, dict):
            rules = rules.get("rules", [rules])
        if not isinstance(rules, list) or not all(isinstance(r, dict) and "path" in r for r in rules):
            raise ValueError("a script is a list of rules, each with a 'path'")
        with self._lock:
            self._rules.extend(dict(r) for r in rules)
            return len(self._rules)

    def take(self, path):
        """The rule for one request to `path`, its count used up by one."""
        with self._lock:
            for index, rule in enumerate(self._rules):
                if rule["path"] != path:
                    continue
                if "times" in rule:
                    rule["times"] -= 1
                    if rule["times"] <= 0:
                        del self._rules[index]
                return rule
        return None

    def reset(self):
        with self._lock:
            self._rules.clear()
