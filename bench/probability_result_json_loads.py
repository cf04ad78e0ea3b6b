"""Times, in one run, the module's parse_task_result on a probability result of
2^20 basis states (the text bench/ProbabilityResultParseBench.cpp parses)
beside its reference, Python's json.loads followed by building the outcome
dict; and parser_sync_result on a result message that carries the text
beside json.loads twice and the dict. The floor of both is building the dict
alone from keys and values that are already Python objects: any reader that
returns a dict pays it. Every repetition times the reference, the floor and
the module back to back, so that the ratios compare calls made under the same
load; the medians of the times and of the ratios are printed. Needs the built
modules:

    bash scripts/python.sh bench/probability_result_json_loads.py

Without them (any Python 3) only the reference and the floor are timed.
"""

import json
import statistics
import time

QUBITS = 20
REPEATS = 7


def probability_text():
    states = 1 << QUBITS
    keys = [format(i, "0%db" % QUBITS) for i in range(states)]
    return json.dumps({"key": keys, "value": [1.0 / states] * states}, separators=(",", ":"))


def seconds(function):
    start = time.perf_counter()
    function()
    return time.perf_counter() - start


def module_service():
    """A service of the built module, logged in at the local stand-in; None without the module."""
    try:
        import tavrin_service
        from tavrin_standin.harness import StandIn
    except ImportError:
        return None, None
    standin = StandIn().start()
    return tavrin_service.QTavrinServiceBase(standin.base_url, False, "bench-key"), standin


def report(name, size, reference, floor, own):
    """Medians of the repetitions' times (and ratios) in milliseconds."""
    line = "%-7s (%d bytes): json.loads + dict %.0f ms, dict alone %.0f ms" % (
        name, size, statistics.median(reference) * 1e3, statistics.median(floor) * 1e3)
    if own:
        line += ", module %.0f ms (%.2f x the reference, %.2f x the floor)" % (
            statistics.median(own) * 1e3, statistics.median(o / r for o, r in zip(own, reference)),
            statistics.median(o / f for o, f in zip(own, floor)))
    print(line)


def time_reader(name, size, reference, floor, own):
    """REPEATS rounds of the reference, the floor and (when given) the module's reader."""
    times = {"reference": [], "floor": [], "own": []}
    for _ in range(REPEATS):
        times["reference"].append(seconds(reference))
        times["floor"].append(seconds(floor))
        if own is not None:
            times["own"].append(seconds(own))
    report(name, size, times["reference"], times["floor"], times["own"])


def main():
    text = probability_text()
    # A chip run's result message: one result text per program.
    reply = json.dumps({"taskId": "bench", "errCode": 0, "taskResult": [text]}, separators=(",", ":"))
    parsed = json.loads(text)
    keys, values = parsed["key"], parsed["value"]

    def read_text():
        result = json.loads(text)
        return dict(zip(result["key"], result["value"]))

    def read_reply():
        result = json.loads(json.loads(reply)["taskResult"][0])
        return dict(zip(result["key"], result["value"]))

    def dict_alone():
        return dict(zip(keys, values))

    service, standin = module_service()
    try:
        if service is None:
            time_reader("text", len(text), read_text, dict_alone, None)
            time_reader("message", len(reply), read_reply, dict_alone, None)
            return
        assert service.parse_task_result(text) == dict_alone()
        assert service.parser_sync_result(reply) == [dict_alone()]
        time_reader("text", len(text), read_text, dict_alone, lambda: service.parse_task_result(text))
        time_reader("message", len(reply), read_reply, dict_alone, lambda: service.parser_sync_result(reply))
    finally:
        if standin is not None:
            standin.stop()


if __name__ == "__main__":
    main()
