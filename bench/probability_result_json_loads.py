"""Times, in one run, the module's parse_task_result on a probability result of
2^20 basis states (the text bench/ProbabilityResultParseBench.cpp parses)
beside its reference, Python's json.loads followed by building the outcome
dict; and parser_sync_result on a result message that carries the text
beside json.loads twice and the dict. Needs the built modules:

    bash scripts/python.sh bench/probability_result_json_loads.py

Without them (any Python 3) only the references are timed.
"""

import json
import statistics
import time

QUBITS = 20
REPEATS = 5


def probability_text():
    states = 1 << QUBITS
    keys = [format(i, "0%db" % QUBITS) for i in range(states)]
    return json.dumps({"key": keys, "value": [1.0 / states] * states}, separators=(",", ":"))


def median_seconds(function):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def module_service():
    """A service of the built module, logged in at the local stand-in; None without the module."""
    try:
        import tavrin_service
        from tavrin_standin.harness import StandIn
    except ImportError:
        return None, None
    standin = StandIn().start()
    return tavrin_service.QTavrinServiceBase(standin.base_url, False, "bench-key"), standin


def report(name, size, reference, own=None):
    line = "%-7s (%d bytes): json.loads + dict %.0f ms" % (name, size, reference * 1e3)
    if own is not None:
        line += ", module %.0f ms (%.2f x the reference)" % (own * 1e3, own / reference)
    print(line)


def main():
    text = probability_text()
    # A chip run's result message: one result text per program.
    reply = json.dumps({"taskId": "bench", "errCode": 0, "taskResult": [text]}, separators=(",", ":"))

    def read_text():
        result = json.loads(text)
        return dict(zip(result["key"], result["value"]))

    def read_reply():
        result = json.loads(json.loads(reply)["taskResult"][0])
        return dict(zip(result["key"], result["value"]))

    service, standin = module_service()
    try:
        if service is None:
            report("text", len(text), median_seconds(read_text))
            report("message", len(reply), median_seconds(read_reply))
            return
        assert len(service.parse_task_result(text)) == 1 << QUBITS
        report("text", len(text), median_seconds(read_text), median_seconds(lambda: service.parse_task_result(text)))
        report("message", len(reply), median_seconds(read_reply),
               median_seconds(lambda: service.parser_sync_result(reply)))
    finally:
        if standin is not None:
            standin.stop()


if __name__ == "__main__":
    main()
