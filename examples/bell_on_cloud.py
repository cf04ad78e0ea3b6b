"""A Bell program on the cloud service: synchronous, count and asynchronous runs.
Exits with 1 when any step gets no result.

Usage: bell_on_cloud.py URL API_KEY
"""
import sys

import tavrin_service
import zorvex3
from zorvex3 import CNOT, H, measure


def bell_program():
    prog = zorvex3.QProg()
    prog << H(0) << CNOT(0, 1) << measure(0, 0) << measure(1, 1)
    return prog


def main(url, api_key):
    service = tavrin_service.QTavrinServiceBase(url, False, api_key=api_key)
    prog = bell_program()
    print("Bell program as sent:")
    print(prog.halvetir(8), end="")

    # The service reports failures as values: an empty dict or task id, an error code.
    probabilities = service.run(prog, shot=1000)
    print("run (probabilities):", probabilities)
    counts = service.real_chip_measure_prob_count(prog, shot=1000)
    print("real_chip_measure_prob_count (counts):", counts)

    task_id = service.async_run(prog, shot=1000)
    print("async_run task id:", repr(task_id))
    finished = False
    if task_id:
        results, code, error_text = service.get_measure_result(task_id)
        print("get_measure_result:", results, code, repr(error_text))
        state, result_texts, error_code, error_info = service.query_result(task_id)
        print("query_result: state", state, "results", result_texts, "errCode", error_code, "errInfo",
              repr(error_info))
        finished = bool(results) and code == tavrin_service.NO_ERROR_FOUND and state == "3"

    failed = [step for step, succeeded in [("run", probabilities), ("real_chip_measure_prob_count", counts),
                                           ("async_run and its result", finished)] if not succeeded]
    if failed:
        print("Failed: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
