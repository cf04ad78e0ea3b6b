"""The Bell example of the main job against the local stand-in: its results and
its exit status when the service fails a step."""
import contextlib
import importlib.util
import io
import os
import unittest

from standin_case import StandInTestCase

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
RUN_PATH = "/task/realQuantum/run"


def load_example(name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(EXAMPLES, name + ".py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class BellExampleTest(StandInTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.example = load_example("bell_on_cloud")

    def run_example(self):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = self.example.main(self.standin.base_url, "example-key")
        return status, out.getvalue(), err.getvalue()

    def test_prints_the_bell_results_and_succeeds(self):
        status, out, _ = self.run_example()
        self.assertEqual(status, 0)
        self.assertIn("run (probabilities): {'00': 0.5, '11': 0.5}", out)
        self.assertIn("real_chip_measure_prob_count (counts): {'00': 500, '11': 500}", out)
        self.assertIn("get_measure_result: [{'00': 0.5, '11': 0.5}] ErrorCode.NO_ERROR_FOUND ''", out)

    def test_a_failed_step_makes_it_fail(self):
        cases = [
            ("run", [{"path": RUN_PATH, "times": 1, "error_code": 33}]),
            ("real_chip_measure_prob_count", [{"path": RUN_PATH, "times": 1},
                                              {"path": RUN_PATH, "times": 1, "error_code": 33}]),
            ("async_run and its result", [{"path": RUN_PATH, "times": 2},
                                          {"path": RUN_PATH, "times": 1, "error_code": 33}]),
            ("async_run and its result", [{"path": RUN_PATH, "times": 2},
                                          {"path": RUN_PATH, "times": 1,
                                           "task": {"states": ["4"], "errCode": 31, "errInfo": "gone"}}]),
        ]
        for step, rules in cases:
            with self.subTest(step=step, rules=rules):
                self.standin.reset()
                self.standin.script(rules)
                status, _, err = self.run_example()
                self.assertEqual(status, 1)
                self.assertEqual(err, "Failed: %s\n" % step)


if __name__ == "__main__":
    unittest.main()
