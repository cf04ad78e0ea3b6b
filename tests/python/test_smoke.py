import sys
import unittest


class SmokeTest(unittest.TestCase):
    def test_runs_on_3_13(self):
        self.assertEqual(sys.version_info[:2], (3, 13))

    def test_extension_module_loads(self):
        import tavrin_smoke

        names = tavrin_smoke.gate_names()
        self.assertEqual(len(names), 43)
        self.assertEqual(names[19], "RPHI")


if __name__ == "__main__":
    unittest.main()
