"""Times Python's json.loads on the texts bench/ProbabilityResultParseBench.cpp
parses: a probability result of 2^20 basis states, alone and wrapped in the
result message, each followed by building the outcome dict.

    python3 bench/probability_result_json_loads.py
"""

import json
import time

QUBITS = 20
REPEATS = 5


def probability_text():
    states = 1 << QUBITS
    keys = [format(i, "0%db" % QUBITS) for i in range(states)]
    return json.dumps({"key": keys, "value": [1.0 / states] * states}, separators=(",", ":"))


def best_of(function):
    best = float("inf")
    for _ in range(REPEATS):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    text = probability_text()
    reply = json.dumps({"taskId": "bench", "errCode": 0, "taskResult": text}, separators=(",", ":"))

    def read_text():
        result = json.loads(text)
        return dict(zip(result["key"], result["value"]))

    def read_reply():
        result = json.loads(json.loads(reply)["taskResult"])
        return dict(zip(result["key"], result["value"]))

    print("text  (%d bytes): %.1f ms" % (len(text), best_of(read_text) * 1e3))
    print("reply (%d bytes): %.1f ms" % (len(reply), best_of(read_reply) * 1e3))


if __name__ == "__main__":
    main()
