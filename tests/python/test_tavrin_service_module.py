"""Start-up of tavrin_service: interpreter check, docstring, registered types."""
import glob
import os
import pickle
import subprocess
import sys
import unittest

import tavrin_service
from tavrin_service import ErrorCode

ERROR_CODES = [
    (0, "NO_ERROR_FOUND"), (1, "DATABASE_ERROR"), (2, "HALVETIR_ERROR"), (3, "JSON_FIELD_ERROR"),
    (4, "BACKEND_CALC_ERROR"), (5, "ERR_TASK_BUF_OVERFLOW"), (6, "EXCEED_MAX_QUBIT"),
    (7, "ERR_UNSUPPORT_BACKEND_TYPE"), (8, "EXCEED_MAX_CLOCK"), (9, "ERR_UNKNOW_TASK_TYPE"),
    (10, "ERR_QVM_INIT_FAILED"), (11, "ERR_QCOMPILER_FAILED"), (12, "ERR_PRE_ESTIMATE"),
    (13, "ERR_MATE_GATE_CONFIG"), (14, "ERR_FIDELITY_MATRIX"), (15, "ERR_QST_PROG"), (16, "ERR_EMPTY_PROG"),
    (17, "ERR_QUBIT_SIZE"), (18, "ERR_QUBIT_TOPO"), (19, "ERR_QUANTUM_CHIP_PROG"), (20, "ERR_REPEAT_MEASURE"),
    (21, "ERR_OPERATOR_DB"), (22, "ERR_TASK_STATUS_BUF_OVERFLOW"), (23, "ERR_BACKEND_CHIP_TASK_SOCKET_WRONG"),
    (24, "CLUSTER_SIMULATE_CALC_ERR"), (25, "ERR_SCHEDULE_CHIP_TOPOLOGY_SUPPORTED"), (26, "ERR_TASK_CONFIG"),
    (27, "ERR_NOT_FOUND_APP_ID"), (28, "ERR_NOT_FOUND_TASK_ID"), (29, "ERR_PARSER_SUB_TASK_RESULT"),
    (30, "ERR_SYS_CALL_TIME_OUT"), (31, "ERR_TASK_TERMINATED"), (32, "ERR_INVALID_URL"), (33, "ERR_PARAMETER"),
    (34, "ERR_QPROG_LENGTH"), (35, "ERR_CHIP_OFFLINE"), (36, "UNDEFINED_ERROR"), (37, "ERR_SUB_GRAPH_OUT_OF_RANGE"),
    (38, "ERR_TCP_INIT_FATLT"), (39, "ERR_TCP_SERVER_HALT"), (1000, "CLUSTER_BASE"),
]

MODULE_DOC = ("\n        The QTavrinOS computing service module connects users to \n"
              "        virtual machine clusters, supercomputers, and real quantum computing devices.\n    ")


class ModuleStartUpTest(unittest.TestCase):
    def test_docstring_is_exact(self):
        self.assertEqual(tavrin_service.__doc__, MODULE_DOC)

    def test_attributes_in_registration_order(self):
        names = [name for name in vars(tavrin_service) if not name.startswith("__")]
        expected = ["TavrinNoiseParams", "ErrorCode"] + [name for _, name in ERROR_CODES] + ["QTavrinServiceBase"]
        self.assertEqual(names, expected)

    def test_other_interpreter_versions_are_refused(self):
        others = sorted(glob.glob(os.path.expanduser("~/.pyenv/versions/3.1[24]*/bin/python3.1[24]")))
        if not others:
            self.skipTest("no CPython other than 3.13 installed")
        # Loaded by path (another interpreter would not look for a 3.13 file name)
        # and bound lazily, so that the check runs before any 3.13-only symbol is needed.
        script = ("import os, sys, importlib.machinery as m, importlib.util as u\n"
                  "sys.setdlopenflags(os.RTLD_LAZY)\n"
                  "loader = m.ExtensionFileLoader('tavrin_service', sys.argv[1])\n"
                  "try:\n"
                  "    u.module_from_spec(u.spec_from_file_location('tavrin_service', sys.argv[1], loader=loader))\n"
                  "except ImportError as error:\n"
                  "    print(error)\n")
        out = subprocess.run([others[0], "-c", script, tavrin_service.__file__], capture_output=True, text=True,
                             timeout=60)
        self.assertRegex(out.stdout, r"^Python version mismatch: module was compiled for Python 3\.13, but the "
                                     r"interpreter version is incompatible: 3\.1[24]\.\d.*\.\n$")


class ErrorCodeTest(unittest.TestCase):
    def test_members_names_and_values(self):
        self.assertEqual([(int(m), name) for name, m in ErrorCode.__members__.items()], ERROR_CODES)
        for value, name in ERROR_CODES:
            self.assertIs(getattr(tavrin_service, name), getattr(ErrorCode, name))
            self.assertEqual(ErrorCode(value).name, name)

    def test_plain_enumeration_compares_with_members_only(self):
        self.assertEqual(ErrorCode(2).name, "HALVETIR_ERROR")
        self.assertEqual(int(tavrin_service.CLUSTER_BASE), 1000)
        self.assertNotEqual(tavrin_service.ERR_INVALID_URL, 32)
        self.assertEqual(int(tavrin_service.ERR_INVALID_URL), 32)
        self.assertIs(tavrin_service.NO_ERROR_FOUND, ErrorCode.NO_ERROR_FOUND)
        self.assertEqual(ErrorCode(32), tavrin_service.ERR_INVALID_URL)
        self.assertEqual(str(ErrorCode.ERR_PARAMETER), "ErrorCode.ERR_PARAMETER")
        self.assertEqual(repr(ErrorCode.ERR_PARAMETER), "<ErrorCode.ERR_PARAMETER: 33>")

    def test_a_code_without_a_name_keeps_its_value(self):
        self.assertEqual(ErrorCode(1001).value, 1001)

    def test_members_pickle_by_value(self):
        for member in (ErrorCode.ERR_PARAMETER, ErrorCode(1001)):
            with self.subTest(member=int(member)):
                self.assertEqual(member.__getstate__(), int(member))
                self.assertEqual(pickle.loads(pickle.dumps(member)), member)

    def test_doc(self):
        self.assertTrue(ErrorCode.__doc__.startswith("tarvin error code"))


class TavrinNoiseParamsTest(unittest.TestCase):
    def test_cannot_be_constructed_from_python(self):
        with self.assertRaisesRegex(TypeError, "No constructor defined!$"):
            tavrin_service.TavrinNoiseParams()

    def test_fields_and_doc(self):
        cls = tavrin_service.TavrinNoiseParams
        self.assertEqual(cls.__doc__, "tarvin noise simulate params")
        fields = [name for name in vars(cls) if not name.startswith("_")]
        self.assertEqual(fields, ["noise_model", "single_gate_param", "double_gate_param", "single_p2", "double_p2",
                                  "single_pgate", "double_pgate"])


if __name__ == "__main__":
    unittest.main()
