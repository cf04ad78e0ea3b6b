"""Tasks of the stand-in: ids, scripted state sequences and result texts.

A submission creates a task. Every task-state query returns the task's next
state; the last state of the sequence repeats. The default sequence is a
single finished state ("3") with a result that depends on the task kind.
"""

import itertools
import json
import threading

FINISHED = "3"
FAILED = "4"

BELL_KEYS = ["00", "11"]
BELL_PROBABILITIES = [0.5, 0.5]


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def probability_text():
    return compact({"key": BELL_KEYS, "value": BELL_PROBABILITIES})


def count_text(shot):
    half = shot // 2
    return compact({"key": BELL_KEYS, "value": [half, shot - half]})


def amplitude_text(states):
    amplitude = 0.7071067811865476
    real = [amplitude if state.strip("0") == "" or state.strip("1") == "" else 0.0 for state in states]
    return compact({"Key": states, "ValueReal": real, "ValueImag": [0.0] * len(states)})


def expectation_text(value=0.25):
    return compact({"ResultType": 4, "Value": value})


def density_text():
    half = {"r": 0.5, "i": 0.0}
    zero = {"r": 0.0, "i": 0.0}
    return compact([half, zero, zero, half])


def _programs(body):
    programs = body.get("QProg")
    if isinstance(programs, list):
        return max(len(programs), 1)
    return 1


def _configuration(body):
    configuration = body.get("Configuration")
    return configuration if isinstance(configuration, dict) else {}


def default_outcome(path, body):
    """The kind and the members of the finished reply for a submitted body."""
    configuration = _configuration(body)
    if path == "/task/realQuantum/em_compute":
        expectations = configuration.get("expectations") or [""]
        return "em_compute", {"taskResult": ["0.5" for _ in expectations]}
    if path == "/task/realQuantum/noise_learning":
        return "noise_learning", {"taskResult": [compact({"noise_model_file": "standin_noise.json"})]}
    if path == "/task/run":
        return _simulator_outcome(body, configuration)
    task_type = body.get("TaskType", 0)
    programs = _programs(body)
    if task_type in (2, 4):
        return "qst", {"taskResult": [probability_text()] * programs, "qSTResult": density_text(),
                       "qSTFidelity": "0.98"}
    if task_type == 5:
        return "expectation", {"taskResult": ["0.25"] * programs}
    shot = configuration.get("shot", 1000)
    shot = shot if isinstance(shot, int) and shot >= 0 else 1000
    return "measure", {"taskResult": [probability_text()] * programs,
                       "probCount": [count_text(shot)] * programs}


def _simulator_outcome(body, configuration):
    machine = body.get("QMachineType")
    measure_type = configuration.get("measure_type")
    if machine == "2":
        states = configuration.get("Amplitude") or []
        return "partial_amplitude", {"taskResult": amplitude_text([s for s in states if isinstance(s, str)])}
    if machine == "3":
        state = configuration.get("Amplitude")
        return "single_amplitude", {"taskResult": amplitude_text([state] if isinstance(state, str) else [])}
    if machine == "0" and measure_type == 3:
        return "full_amplitude_expectation", {"taskResult": expectation_text()}
    kind = "noise_measure" if machine == "1" else "full_amplitude"
    return kind, {"taskResult": probability_text()}


class Task:
    def __init__(self, task_id, kind, states, final_members, error_code, error_info):
        self.task_id = task_id
        self.kind = kind
        self.states = states
        self.final_members = final_members
        self.error_code = error_code
        self.error_info = error_info
        self.position = 0

    def next_reply(self):
        state = self.states[min(self.position, len(self.states) - 1)]
        self.position += 1
        return self.reply_for(state)

    def final_reply(self):
        """The reply of the task's last state, without counting a query."""
        return self.reply_for(self.states[-1])

    def reply_for(self, state):
        reply = {"taskId": self.task_id, "taskState": state, "errCode": 0, "errInfo": "", "taskResult": ""}
        if state == FINISHED:
            reply.update(self.final_members)
            reply.update({"aioExecuteTime": 1, "queueTime": 2, "compileTime": 3, "totalTime": 6})
        elif state == FAILED:
            reply["errCode"] = self.error_code or 4
            reply["errInfo"] = self.error_info or "task failed"
        if state == FINISHED and self.error_code:
            reply["errCode"] = self.error_code
            reply["errInfo"] = self.error_info
        return reply

    def summary(self):
        return {"taskId": self.task_id, "kind": self.kind, "states": self.states, "queries": self.position}


class TaskModel:
    def __init__(self, run_tag):
        self._lock = threading.Lock()
        self._run_tag = run_tag
        self._counter = itertools.count(1)
        self._tasks = {}

    def create(self, path, body, options=None):
        """Creates a task for a submission; `options` come from a script rule."""
        options = options or {}
        kind, final_members = default_outcome(path, body)
        final_members = dict(final_members)
        final_members.update(options.get("members", {}))
        states = [str(s) for s in options.get("states", [FINISHED])] or [FINISHED]
        with self._lock:
            task_id = options.get("task_id") or "standin-%s-%d" % (self._run_tag, next(self._counter))
            task = Task(task_id, kind, states, final_members, options.get("errCode", 0), options.get("errInfo", ""))
            self._tasks[task_id] = task
        return task

    def query(self, task_id):
        with self._lock:
            task = self._tasks.get(task_id)
            if task is None:
                return {"taskId": task_id, "taskState": FAILED, "errCode": 28, "errInfo": "task not found",
                        "taskResult": ""}
            return task.next_reply()

    def get(self, task_id):
        with self._lock:
            return self._tasks.get(task_id)

    def summaries(self):
        with self._lock:
            return [task.summary() for task in self._tasks.values()]

    def reset(self):
        with self._lock:
            self._tasks.clear()
