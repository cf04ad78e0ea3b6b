"""Times, in one run, the module's result readers on a result text of 2^20
basis states (the text bench/ProbabilityResultParseBench.cpp parses) beside
their reference, Python's json.loads followed by building the outcome dict,
for equal values (every state 2^-20) and for random ones:
parse_task_result and parse_probability_result on probabilities,
parse_prob_counts_result on counts, and parser_sync_result on a result
message that carries the text (beside json.loads twice and the dict). The
floor is building the same dict from the pairs already read into C++ arrays
(the module's object creation alone, through its benchmark entry point):
any reader that returns the dict pays it. Every round times the reference,
the floor and each reader back to back, so that the ratios compare calls
made under the same load; the medians of the times and of the ratios are
printed. Needs the built modules:

    bash scripts/python.sh bench/probability_result_json_loads.py

Without them (any Python 3) only the references are timed.
"""

import ctypes
import json
import random
import statistics
import time

QUBITS = 20
ROUNDS = 7


def result_text(values):
    keys = [format(i, "0%db" % QUBITS) for i in range(len(values))]
    return json.dumps({"key": keys, "value": values}, separators=(",", ":"))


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
        return None, None, None
    standin = StandIn().start()
    service = tavrin_service.QTavrinServiceBase(standin.base_url, False, "bench-key")
    return service, standin, ctypes.PyDLL(tavrin_service.__file__)


def scanned_floor(module, text):
    """The floor's call, on the text scanned once beforehand, and its release."""
    module.tavrin_service_scan_result.restype = ctypes.c_void_p
    module.tavrin_service_scan_result.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
    module.tavrin_service_dict_of_scanned.restype = ctypes.py_object
    module.tavrin_service_dict_of_scanned.argtypes = [ctypes.c_void_p]
    module.tavrin_service_free_scanned.argtypes = [ctypes.c_void_p]
    data = text.encode()
    scanned = module.tavrin_service_scan_result(data, len(data))
    return (lambda: module.tavrin_service_dict_of_scanned(scanned)), (
        lambda: module.tavrin_service_free_scanned(scanned))


def time_rounds(name, size, reference, floor, readers):
    """ROUNDS rounds of the reference, the floor and each reader; one line each."""
    times = {"reference": [], "floor": []}
    times.update({reader: [] for reader in readers})
    for _ in range(ROUNDS):
        times["reference"].append(seconds(reference))
        if floor is not None:
            times["floor"].append(seconds(floor))
        for reader, call in readers.items():
            times[reader].append(seconds(call))
    reference_ms = statistics.median(times["reference"]) * 1e3
    line = "%-8s (%d bytes): json.loads + dict %.0f ms" % (name, size, reference_ms)
    if floor is not None:
        line += ", floor %.0f ms (%.2f x)" % (statistics.median(times["floor"]) * 1e3, statistics.median(
            f / r for f, r in zip(times["floor"], times["reference"])))
    print(line)
    for reader in readers:
        print("    %-26s %.0f ms, %.2f x the reference, %.2f x the floor" % (
            reader, statistics.median(times[reader]) * 1e3,
            statistics.median(o / r for o, r in zip(times[reader], times["reference"])),
            statistics.median(o / f for o, f in zip(times[reader], times["floor"])) if floor else float("nan")))


def main():
    states = 1 << QUBITS
    generator = random.Random(20)
    probabilities = {"equal": [1.0 / states] * states,
                     "random": [generator.random() / states for _ in range(states)]}
    counts = {"equal": [1] * states, "random": [generator.randrange(1 << 20) for _ in range(states)]}
    service, standin, module = module_service()
    try:
        for kind in ("equal", "random"):
            text = result_text(probabilities[kind])
            count_text = result_text(counts[kind])
            reply = json.dumps({"taskId": "bench", "errCode": 0, "taskResult": [text]}, separators=(",", ":"))

            def read_text(text=text):
                result = json.loads(text)
                return dict(zip(result["key"], result["value"]))

            def read_reply(reply=reply):
                result = json.loads(json.loads(reply)["taskResult"][0])
                return dict(zip(result["key"], result["value"]))

            if service is None:
                time_rounds(kind, len(text), read_text, None, {})
                continue
            floor, release = scanned_floor(module, text)
            try:
                assert service.parse_task_result(text) == read_text() == floor()
                assert service.parse_prob_counts_result([count_text]) == [read_text(count_text)]
                time_rounds(kind, len(text), read_text, floor, {
                    "parse_task_result": lambda: service.parse_task_result(text),
                    "parse_probability_result": lambda: service.parse_probability_result([text]),
                })
                time_rounds(kind + " message", len(reply), read_reply, floor, {
                    "parser_sync_result": lambda: service.parser_sync_result(reply),
                })
                time_rounds(kind + " counts", len(count_text), lambda: read_text(count_text), None, {
                    "parse_prob_counts_result": lambda: service.parse_prob_counts_result([count_text]),
                })
            finally:
                release()
    finally:
        if standin is not None:
            standin.stop()


if __name__ == "__main__":
    main()
