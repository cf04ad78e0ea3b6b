"""Default replies of the cloud service's HTTP endpoints."""

import json

from task_model import compact

LOGIN_PATHS = ("/management/login", "/management/tavrinosmachinelogin")
SUBMISSION_PATHS = ("/task/realQuantum/run", "/task/realQuantum/em_compute", "/task/realQuantum/noise_learning",
                    "/task/run")
QUERY_PATH = "/task/realQuantum/query"
TASKINFO_PATH = "/management/query/taskinfo"

COMPILED_PROGRAM = "QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q[0],c[0]\nMEASURE q[1],c[1]"


class ServiceApi:
    def __init__(self, tasks, token):
        self.tasks = tasks
        self.token = token

    def reply(self, path, body_text, task_options=None):
        """(status, reply text) for one request, or None for an unknown path."""
        body = _parse_object(body_text)
        if path in LOGIN_PATHS:
            return 200, compact({"errCode": 0, "errInfo": "", "token": self.token})
        if path in SUBMISSION_PATHS:
            task = self.tasks.create(path, body, task_options)
            return 200, compact({"errCode": 0, "errInfo": "", "taskId": task.task_id})
        if path == QUERY_PATH:
            return 200, compact(self.tasks.query(_task_id(body)))
        if path == TASKINFO_PATH:
            return 200, compact({"errCode": "0", "errInfo": "", "compile_output_prog": COMPILED_PROGRAM,
                                 "without_compensate_prog": COMPILED_PROGRAM + "\n"})
        return None


def _parse_object(text):
    try:
        value = json.loads(text)
    except ValueError:
        return {}
    return value if isinstance(value, dict) else {}


def _task_id(body):
    task_id = body.get("taskId")
    return task_id if isinstance(task_id, str) else ""
