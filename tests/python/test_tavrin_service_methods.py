"""The method table of QTavrinServiceBase: names, overload order, parameters,
defaults, result types and docstrings, read back from what Python sees."""
import re
import unittest

import zorvex3  # registers the program type before tavrin_service names it
import tavrin_service

PROG, PROGS, TEXTS, INTS = "zorvex3.QProg", "List[zorvex3.QProg]", "List[str]", "List[int]"
PROB, PROBS = "Dict[str, float]", "List[Dict[str, float]]"
COUNTS, COUNTS_LIST = "Dict[str, int]", "List[Dict[str, int]]"

TASK = [("shot", "int", "1000"), ("chip_id", "str", "'any_quantum_chip'"), ("is_amend", "bool", "True"),
        ("is_mapping", "bool", "True"), ("is_optimization", "bool", "True"), ("specified_block", INTS, "[]")]
COUNT_TASK = [p for p in TASK if p[0] != "is_amend"]
TAIL = [("describe", "str", "''"), ("point_lable", "int", "0")]
EXP = [("prog", PROG, None), ("hamiltonian", "str", None), ("qubits", INTS, "[]")] + TASK
PROB_COUNTS = [("is_prob_counts", "bool", "True")]
MSG_TASK = [("shot", "int", None), ("chip_id", "str", None), ("is_amend", "bool", None), ("is_mapping", "bool", None),
            ("is_optimization", "bool", None), ("specified_block", INTS, None), ("task_describe", "str", None),
            ("point_lable", "int", None), ("priority", "int", None)]


def one(name, kind):
    return [(name, kind, None)]


TASK_ID = one("task_id", "str")
GETTER = "list"

# (method, parameters after self, result type) in registration order.
METHOD_TABLE = [
    ("init_config", one("url", "str") + one("log_cout", "bool"), "None"),
    ("get_token", one("rep_json", "str"), "tavrin_service.ErrorCode"),
    ("build_init_msg", one("api_key", "str"), "str"),
    ("build_task_msg", one("prog", PROGS) + MSG_TASK, "str"),
    ("run_simulator", one("prog", PROG) + one("shot", "int"), PROB),
    ("run_simulator", one("prog", PROG) + one("qubit_vec", INTS), PROB),
    ("build_task_proto_msg", MSG_TASK, "str"),
    ("build_expectation_task_msg", EXP + [("task_describe", "str", "''")], "str"),
    ("build_qst_task_msg", one("prog", PROG) + TASK + [("task_describe", "str", "''")], "str"),
    ("build_query_msg", TASK_ID, "str"),
    ("tcp_recv", one("ip", "str") + one("port", "int") + TASK_ID, GETTER),
    ("parser_sync_result", one("json_str", "str"), PROBS),
    ("parser_expectation_result", one("json_str", "str"), GETTER),
    ("parse_task_result", one("result_str", "str"), PROB),
    ("parse_probability_result", one("result_str", TEXTS), PROBS),
    ("parse_prob_counts_result", one("result_str", TEXTS), COUNTS_LIST),
    ("output_version", [], "str"),
    ("real_chip_expectation", EXP + [("describe", "str", "''")], "float"),
    ("async_real_chip_expectation", EXP + [("describe", "str", "''")], "str"),
    ("get_expectation_result", TASK_ID, GETTER),
    ("run", one("prog", PROG) + TASK + TAIL, PROB),
    ("run", one("ir", "str") + TASK + TAIL, PROB),
    ("run", one("prog", PROGS) + TASK + TAIL, PROBS),
    ("run", one("ir", TEXTS) + TASK + TAIL, PROBS),
    ("run", one("prog", PROGS) + one("config_str", "str"), "str"),
    ("real_chip_measure_prob_count", one("ir", "str") + COUNT_TASK + TAIL, COUNTS),
    ("real_chip_measure_prob_count", one("prog", PROG) + COUNT_TASK + TAIL, COUNTS),
    ("real_chip_measure_prob_count", one("ir", TEXTS) + COUNT_TASK + TAIL, COUNTS_LIST),
    ("real_chip_measure_prob_count", one("prog", PROGS) + COUNT_TASK + TAIL, COUNTS_LIST),
    ("async_run", one("prog", PROG) + TASK + PROB_COUNTS + TAIL, "str"),
    ("async_run", one("ir", "str") + TASK + PROB_COUNTS + TAIL, "str"),
    ("async_run", one("prog", PROGS) + TASK + PROB_COUNTS + TAIL, "str"),
    ("async_run", one("ir", TEXTS) + TASK + PROB_COUNTS + TAIL, "str"),
    ("async_run", one("prog", PROGS) + one("config_str", "str"), "str"),
    ("async_real_chip_qst", one("prog", PROG) + TASK + TAIL, "str"),
    ("async_real_chip_qst_density", one("prog", PROG) + TASK + TAIL, "str"),
    ("async_real_chip_qst_fidelity", one("prog", PROG) + TASK + TAIL, "str"),
    ("noise_learning", one("parameter_json", "str"), "str"),
    ("async_em_compute", one("parameter_json", "str"), "str"),
    ("em_compute", one("parameter_json", "str"), "List[float]"),
    ("query_result", TASK_ID, GETTER),
    ("query_task_state_vec", TASK_ID, GETTER),
    ("query_result", TASK_ID + one("is_save", "bool") + [("file_path", "str", "''")], GETTER),
    ("get_measure_result", TASK_ID, GETTER),
    ("_get_qst_result", TASK_ID, GETTER),
    ("_get_qst_density_result", TASK_ID, GETTER),
    ("_get_qst_fidelity_result", TASK_ID, GETTER),
    ("query_compile_prog", TASK_ID + [("without_compensate", "bool", "True")], GETTER),
]

PARSE_DOC = ("Parse result str to map<string, double>\nArgs:\n    result_str: Taeget result string\n\nReturns:\n"
             "    {}\nRaises:\n    none\n")
QUERY_DOC = ("Query Task State by task_id\nArgs:\n    task_id: Taeget task id, got by async_run\n\nReturns:\n"
             "    string: task state: 2: Running; 3: Finished; 4: Failed\n    {}\nRaises:\n    none\n")
EXACT_DOCS = {
    ("run_simulator", 0): "Run a quantum program with given number of shots and return measure result.",
    ("run_simulator", 1): "Run a quantum program measuring only specified qubits, return pmeasure result.",
    ("parser_expectation_result", 0): "deprecated, use Python's json lib.",
    ("parse_task_result", 0): PARSE_DOC.format("dict: map<string, double>"),
    ("parse_probability_result", 0): PARSE_DOC.format("array: vector<map<string, double>>"),
    ("parse_prob_counts_result", 0): PARSE_DOC.format("array: vector<map<string, double>>"),
    ("real_chip_expectation", 0): "deprecated, use request instead.",
    ("async_real_chip_expectation", 0): "deprecated, use request instead.",
    ("query_result", 0): QUERY_DOC.format("string: task result string"),
    ("query_task_state_vec", 0): QUERY_DOC.format("array: task result array"),
    ("query_compile_prog", 0): ("Query Task compile prog by task_id\nArgs:\n    without_compensate: whether return "
                                "the prog without angle compensate\n\nReturns:\n    bool: whether find compile prog "
                                "success\nRaises:\n    none\n"),
}
# The wording of these is free: one sentence (with its full stop) or, for the
# tomography body, one phrase (without) about the body it builds.
WORDED_DOCS = {("build_task_msg", 0): ("measurement", "."), ("build_task_proto_msg", 0): ("measurement", "."),
               ("build_expectation_task_msg", 0): ("expectation", "."), ("build_qst_task_msg", 0): ("tomography", "")}


def split_top_level(text):
    """Splits "a: X, b: Dict[str, int] = {}" at the commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, ch in enumerate(text):
        depth += ch in "[(" and 1 or ch in "])" and -1 or 0
        if ch == "," and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    if text[start:].strip():
        parts.append(text[start:].strip())
    return parts


def parse_parameter(text):
    name, rest = text.split(": ", 1)
    kind, _, default = rest.partition(" = ")
    return name, kind, default or None


def overloads(method):
    """(parameters, result type, docstring) of each signature of a method of
    QTavrinServiceBase, in registration order."""
    return signatures(getattr(tavrin_service.QTavrinServiceBase, method))


def signatures(function):
    """(parameters, result type, docstring) of each signature of a function
    that pybind11 made, in registration order.

    pybind11 writes each signature as "name(params) -> result" on its own line,
    followed by a blank line and the docstring when there is one; a name with
    several signatures numbers them under an "Overloaded function." header."""
    doc, name = function.__doc__, function.__name__
    if "Overloaded function.\n\n" in doc:
        doc = doc.split("Overloaded function.\n\n", 1)[1]
        start = r"(?m)^\d+\. " + re.escape(name) + r"\("
    else:
        start = r"(?m)^" + re.escape(name) + r"\("
    entries = re.split(start, doc)[1:]
    result = []
    for number, entry in enumerate(entries, 1):
        signature, _, rest = entry.partition("\n")
        head, returns = signature.rsplit(") -> ", 1)
        text = rest[1:] if rest.startswith("\n") else ""
        if number < len(entries):
            text = text[:-1]  # the blank line between two signatures
        text = text[:-1]  # the line break pybind11 puts after a docstring
        result.append(([parse_parameter(p) for p in split_top_level(head)], returns, text))
    return result


class MethodTableTest(unittest.TestCase):
    def test_methods_are_registered_in_table_order(self):
        registered = [name for name in vars(tavrin_service.QTavrinServiceBase)
                      if not name.startswith("__")]
        expected = list(dict.fromkeys(name for name, _, _ in METHOD_TABLE))
        self.assertEqual(registered, expected)

    def test_every_overload_has_its_parameters_defaults_and_result(self):
        by_name = {}
        for name, params, result in METHOD_TABLE:
            by_name.setdefault(name, []).append((params, result))
        for name, expected in by_name.items():
            with self.subTest(method=name):
                actual = overloads(name)
                self.assertEqual(len(actual), len(expected))
                for (params, result), (got_params, got_result, _) in zip(expected, actual):
                    self.assertEqual(got_params[0], ("self", "tavrin_service.QTavrinServiceBase", None))
                    self.assertEqual(got_params[1:], params)
                    self.assertEqual(got_result, result)

    def test_docstrings(self):
        names = dict.fromkeys(name for name, _, _ in METHOD_TABLE)
        for name in names:
            for index, (_, _, doc) in enumerate(overloads(name)):
                with self.subTest(method=name, overload=index):
                    if (name, index) in EXACT_DOCS:
                        self.assertEqual(doc, EXACT_DOCS[(name, index)])
                    elif (name, index) in WORDED_DOCS:
                        subject, ending = WORDED_DOCS[(name, index)]
                        self.assertIn(subject, doc)
                        self.assertEqual(doc.count("\n"), 0)
                        self.assertEqual(doc.count("."), len(ending))
                        self.assertTrue(doc.endswith(ending))
                    else:
                        self.assertEqual(doc, "")

    def test_the_two_measurement_body_methods_share_one_docstring(self):
        self.assertEqual(overloads("build_task_msg")[0][2], overloads("build_task_proto_msg")[0][2])

    def test_constructors(self):
        params = [params for params, _, _ in overloads("__init__")]
        self.assertEqual(params, [
            [("self", "tavrin_service.QTavrinServiceBase", None), ("url", "str", None), ("log_cout", "bool", "False"),
             ("api_key", "str", None)],
            [("self", "tavrin_service.QTavrinServiceBase", None), ("url", "str", None), ("log_cout", "bool", "False"),
             ("username", "str", None), ("password", "str", None)],
        ])
        self.assertEqual(tavrin_service.QTavrinServiceBase.__doc__, "halvet quantum tavrin OS")


if __name__ == "__main__":
    unittest.main()
