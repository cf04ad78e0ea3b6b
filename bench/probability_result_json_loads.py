"""Times, in one run, the module's result readers on a result text of 2^20
basis states (the text bench/ProbabilityResultParseBench.cpp parses) beside
their reference, Python's json.loads followed by building the outcome dict,
for equal values (every state 2^-20, every count 1) and for random ones:
parse_task_result, parse_probability_result and the result getters' dict
building on probabilities, parse_prob_counts_result on counts, and
parser_sync_result on a result message that carries the text (beside
json.loads twice and the dict).

The floor is building the same dict from the pairs already read into C++
arrays (the module's object creation alone, through its benchmark entry
point): any reader that returns the dict pays it. The getters' dict building
starts from the std::maps their parser read beforehand, as a getter holds
them once the task has finished. Every round times the reference, the floor
and each reader back to back, so that the ratios compare calls made under the
same load; each call's dict is freed inside its timing, and each call
starts from a heap whose free memory was handed back. The medians of the
times, of the ratios and of the minor page faults per call (fresh memory,
costly on virtual machines) are printed, with the load average. Needs the
built modules:

    bash scripts/python.sh bench/probability_result_json_loads.py

Without them (any Python 3) only the references are timed.
"""

import ctypes
import json
import os
import random
import resource
import statistics
import time

QUBITS = 20
ROUNDS = 7


def result_text(values):
    keys = [format(i, "0%db" % QUBITS) for i in range(len(values))]
    return json.dumps({"key": keys, "value": values}, separators=(",", ":"))


def json_loads_dict(text):
    result = json.loads(text)
    return dict(zip(result["key"], result["value"]))


def minor_faults():
    return resource.getrusage(resource.RUSAGE_SELF).ru_minflt


def heap_release():
    """The C library's call that hands its free heap memory back to the
    system (glibc's malloc_trim), or None."""
    try:
        return ctypes.CDLL(None).malloc_trim
    except (AttributeError, OSError):
        return None


RELEASE_HEAP = heap_release()


def timed(function):
    """Seconds and minor page faults of one call, its result freed inside.
    Every call starts from a heap without free memory kept back: otherwise
    a call finds what the call before it freed (or what that call's frees
    made the C library hand back), and the order of the calls decides which
    of them touch fresh memory."""
    if RELEASE_HEAP is not None:
        RELEASE_HEAP(0)
    faults = minor_faults()
    start = time.perf_counter()
    function()
    return time.perf_counter() - start, minor_faults() - faults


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


class Prepared:
    """A C++ value the module makes once from a text (freed on exit), and the
    call that builds Python objects from it."""

    def __init__(self, module, make, build, free, *arguments):
        getattr(module, make).restype = ctypes.c_void_p
        getattr(module, build).restype = ctypes.py_object
        getattr(module, build).argtypes = [ctypes.c_void_p]
        getattr(module, free).argtypes = [ctypes.c_void_p]
        self.value = getattr(module, make)(*arguments)
        assert self.value, "the module must take the benchmark's text"
        self.build = lambda: getattr(module, build)(self.value)
        self.free = lambda: getattr(module, free)(self.value)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.free()


def scanned_floor(module, text, counts=False):
    """The floor: the dict of the text's pairs, scanned into arrays beforehand."""
    data = text.encode()
    return Prepared(module, "tavrin_service_scan_result", "tavrin_service_dict_of_scanned",
                    "tavrin_service_free_scanned", data, ctypes.c_size_t(len(data)), ctypes.c_int(int(counts)))


def getter_maps(module, text):
    """The result getters' dict building from the maps their parser read."""
    data = text.encode()
    return Prepared(module, "tavrin_service_read_result_maps", "tavrin_service_dicts_of_maps",
                    "tavrin_service_free_maps", data, ctypes.c_size_t(len(data)))


def time_rounds(name, size, reference, floor, readers):
    """ROUNDS rounds of the reference, the floor and each reader; one line each."""
    calls = {"reference": reference}
    if floor is not None:
        calls["floor"] = floor
    calls.update(readers)
    seconds = {call: [] for call in calls}
    faults = {call: [] for call in calls}
    for _ in range(ROUNDS):
        for call, function in calls.items():
            took, faulted = timed(function)
            seconds[call].append(took)
            faults[call].append(faulted)

    def ms(call):
        return statistics.median(seconds[call]) * 1e3

    def ratio(call, base):
        return statistics.median(c / b for c, b in zip(seconds[call], seconds[base]))

    def faulted(call):
        return statistics.median(faults[call])

    line = "%-14s (%d bytes, load %.1f): json.loads + dict %.0f ms (%d faults)" % (
        name, size, os.getloadavg()[0], ms("reference"), faulted("reference"))
    if floor is not None:
        line += ", floor %.0f ms (%d faults, %.2f x)" % (ms("floor"), faulted("floor"), ratio("floor", "reference"))
    print(line)
    for reader in readers:
        print("    %-26s %5.0f ms (%d faults), %.2f x the reference, %s the floor" % (
            reader, ms(reader), faulted(reader), ratio(reader, "reference"),
            "%.2f x" % ratio(reader, "floor") if floor is not None else "nan x"))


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
                return json_loads_dict(text)

            def read_counts(text=count_text):
                return json_loads_dict(text)

            def read_reply(reply=reply):
                return json_loads_dict(json.loads(reply)["taskResult"][0])

            if service is None:
                time_rounds(kind, len(text), read_text, None, {})
                time_rounds(kind + " counts", len(count_text), read_counts, None, {})
                continue
            with scanned_floor(module, text) as floor, getter_maps(module, text) as getter, \
                    scanned_floor(module, count_text, counts=True) as count_floor:
                expected = read_text()
                assert service.parse_task_result(text) == floor.build() == expected
                assert getter.build() == [expected] == service.parser_sync_result(reply)
                assert service.parse_prob_counts_result([count_text]) == [count_floor.build()] == [read_counts()]
                time_rounds(kind, len(text), read_text, floor.build, {
                    "parse_task_result": lambda: service.parse_task_result(text),
                    "parse_probability_result": lambda: service.parse_probability_result([text]),
                    "result getters' dicts": getter.build,
                })
                time_rounds(kind + " message", len(reply), read_reply, floor.build, {
                    "parser_sync_result": lambda: service.parser_sync_result(reply),
                })
                time_rounds(kind + " counts", len(count_text), read_counts, count_floor.build, {
                    "parse_prob_counts_result": lambda: service.parse_prob_counts_result([count_text]),
                })
    finally:
        if standin is not None:
            standin.stop()


if __name__ == "__main__":
    main()
