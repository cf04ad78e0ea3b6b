"""Calls of QTavrinServiceBase against the local stand-in of the cloud service:
log-in, argument conversion and overload choice, results and result lists."""
import json
import math
import os
import random
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import zorvex3  # registers the program type the methods take
import standin_case
from counting_listener import CountingListener
from test_tavrin_service_hostile_server import native_output
from test_tavrin_service_methods import INTS, METHOD_TABLE, PROG, PROGS, TEXTS
from tavrin_service import ErrorCode, QTavrinServiceBase
from zorvex3 import CNOT, H, measure

RUN_PATH = "/task/realQuantum/run"
BELL_TEXT = "QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q[0],c[0]\nMEASURE q[1],c[1]\n"
BELL = {"00": 0.5, "11": 0.5}


def bell_program():
    prog = zorvex3.QProg()
    prog << H(0) << CNOT(0, 1) << measure(0, 0) << measure(1, 1)
    return prog


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def result_text(keys, values):
    return json.dumps({"key": keys, "value": values}, separators=(",", ":"))


class ServiceTestCase(standin_case.StandInTestCase):
    def service(self):
        return QTavrinServiceBase(self.standin.base_url, False, api_key="test-key")

    def run_bodies(self):
        return [json.loads(body) for body in self.standin.bodies(RUN_PATH)]

    def script_task(self, path=RUN_PATH, **task):
        self.standin.script([{"path": path, "times": 1, "task": task}])


class ConstructorTest(ServiceTestCase):
    def test_each_constructor_logs_in_its_own_way(self):
        url = self.standin.base_url
        cases = [
            (lambda: QTavrinServiceBase(url, False, "k1"), "/management/tavrinosmachinelogin", {"apiKey": "k1"}),
            (lambda: QTavrinServiceBase(url, api_key="k2"), "/management/tavrinosmachinelogin", {"apiKey": "k2"}),
            (lambda: QTavrinServiceBase(url, False, "ann", "pw"), "/management/login",
             {"username": "ann", "password": "pw"}),
            (lambda: QTavrinServiceBase(url, username="bob", password="pw2"), "/management/login",
             {"username": "bob", "password": "pw2"}),
        ]
        for make, path, expected in cases:
            with self.subTest(path=path, expected=expected):
                self.standin.reset()
                self.assertIsInstance(make(), QTavrinServiceBase)
                requests = self.standin.requests()
                self.assertEqual([r["path"] for r in requests], [path])
                body = json.loads(requests[0]["body"])
                self.assertEqual({k: body[k] for k in expected}, expected)

    def test_no_constructor_matches(self):
        url = self.standin.base_url
        for args, kwargs in [((url,), {}), ((url, False), {}), ((url,), {"api_key": None}),
                             ((url,), {"username": "ann"}), ((url, False, "k", "u", "p"), {})]:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaisesRegex(TypeError, "constructor"):
                    QTavrinServiceBase(*args, **kwargs)
        self.assertEqual(self.standin.requests(), [])

    def test_the_class_takes_no_new_attributes_but_can_be_derived(self):
        class Derived(QTavrinServiceBase):
            pass

        service = Derived(self.standin.base_url, api_key="k")
        self.assertEqual(service.run(bell_program()), BELL)
        with self.assertRaises(AttributeError):
            self.service().extra = 1

    def test_unreachable_service_gives_an_object_whose_calls_fail(self):
        service = QTavrinServiceBase("http://127.0.0.1:%d" % free_port(), False, api_key="k")
        self.assertEqual(service.run(bell_program()), {})
        self.assertEqual(service.async_run(bell_program()), "")


class RunTest(ServiceTestCase):
    def test_one_program_with_the_defaults(self):
        result = self.service().run(bell_program())
        self.assertEqual(result, BELL)
        self.assertTrue(all(type(k) is str and type(v) is float for k, v in result.items()))
        (body,) = self.run_bodies()
        self.assertEqual(body["QProg"], [BELL_TEXT])
        self.assertEqual(body["ChipID"], "any_quantum_chip")
        self.assertEqual(body["token"], self.standin.token())
        configuration = body["Configuration"]
        self.assertEqual({k: configuration[k] for k in
                          ("shot", "amendFlag", "mappingFlag", "circuitOptimization", "specified_block", "PointLabel")},
                         {"shot": 1000, "amendFlag": True, "mappingFlag": True, "circuitOptimization": True,
                          "specified_block": [], "PointLabel": 0})
        self.assertNotIn("taskDescribe", body)

    def test_dict_keys_iterate_in_ascending_order(self):
        self.script_task(members={"taskResult": [result_text(["11", "10", "01", "00"], [0.4, 0.3, 0.2, 0.1])]})
        result = self.service().run(bell_program())
        self.assertEqual(list(result.items()), [("00", 0.1), ("01", 0.2), ("10", 0.3), ("11", 0.4)])

    def test_overload_is_chosen_by_the_first_argument(self):
        service = self.service()
        prog = bell_program()
        cases = [
            ("program", (prog,), BELL, [BELL_TEXT]),
            ("IR text", ("QINIT 1\nCREG 1\nH q[0]\n",), BELL, ["QINIT 1\nCREG 1\nH q[0]\n"]),
            ("program list", ([prog, prog],), [BELL, BELL], [BELL_TEXT, BELL_TEXT]),
            ("program tuple", ((prog,),), [BELL], [BELL_TEXT]),
            ("text list", (["A", "B"],), [BELL, BELL], ["A", "B"]),
            ("program list and int", ([prog], 10), [BELL], [BELL_TEXT]),
        ]
        for label, args, expected, sent in cases:
            with self.subTest(label):
                self.standin.reset()
                self.assertEqual(service.run(*args), expected)
                self.assertEqual(self.run_bodies()[-1]["QProg"], sent)

    def test_program_list_and_text_select_the_configured_form(self):
        result = self.service().run([bell_program()], "{}")
        self.assertIsInstance(result, str)

    def test_converted_arguments_reach_the_body(self):
        service = self.service()
        prog = bell_program()
        cases = [
            ({"shot": True}, "shot", 1),
            ({"specified_block": (3, 4)}, "specified_block", [3, 4]),
            ({"specified_block": [4294967295]}, "specified_block", [4294967295]),
            ({"is_amend": 0}, "amendFlag", False),
            ({"is_amend": None}, "amendFlag", False),
            ({"is_mapping": 1}, "mappingFlag", True),
            ({"point_lable": 7}, "PointLabel", 7),
        ]
        for kwargs, member, expected in cases:
            with self.subTest(kwargs=kwargs):
                self.standin.reset()
                service.run(prog, **kwargs)
                self.assertEqual(self.run_bodies()[-1]["Configuration"][member], expected)

    def test_arguments_no_overload_accepts(self):
        service = self.service()
        prog = bell_program()
        self.standin.reset()
        cases = [((prog, 1000.0), {}), ((prog,), {"shot": 2 ** 31}), ((prog,), {"specified_block": [-1]}),
                 ((prog,), {"specified_block": [2 ** 32]}), ((prog,), {"is_amend": "yes"}),
                 ((prog, 1000), {"shot": 10}), ((prog,), {"shots": 10}), ((None,), {}), ((prog, "x"), {}),
                 ((3,), {})]
        for args, kwargs in cases:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaisesRegex(TypeError, "incompatible function arguments"):
                    service.run(*args, **kwargs)
        self.assertEqual(self.standin.requests(), [])

    def test_counts(self):
        service = self.service()
        result = service.real_chip_measure_prob_count(bell_program())
        self.assertEqual(result, {"00": 500, "11": 500})
        self.assertTrue(all(type(v) is int for v in result.values()))
        self.assertEqual(service.real_chip_measure_prob_count([bell_program()], shot=10), [{"00": 5, "11": 5}])
        self.assertEqual(self.run_bodies()[-1]["Configuration"]["IsProbCount"], True)
        with self.assertRaises(TypeError):
            service.real_chip_measure_prob_count(bell_program(), is_amend=True)


class SubmissionAndResultListTest(ServiceTestCase):
    def submit(self, service, **task):
        if task:
            self.script_task(**task)
        task_id = service.async_run(bell_program())
        self.assertTrue(task_id)
        return task_id

    def test_finished_measurement_task(self):
        service = self.service()
        task_id = self.submit(service)
        results, code, text = service.get_measure_result(task_id)
        self.assertEqual((results, text), ([BELL], ""))
        self.assertIs(type(code), ErrorCode)
        self.assertEqual(code, ErrorCode.NO_ERROR_FOUND)

    def test_failed_tasks_give_the_service_code_and_text(self):
        service = self.service()
        for error_code, expected in [(31, ErrorCode.ERR_TASK_TERMINATED), (1001, ErrorCode(1001))]:
            with self.subTest(error_code=error_code):
                task_id = self.submit(service, states=["4"], errCode=error_code, errInfo="chip went away")
                results, code, text = service.get_measure_result(task_id)
                self.assertEqual((results, text), ([], "chip went away"))
                self.assertIs(type(code), ErrorCode)
                self.assertEqual(int(code), int(expected))

    def test_unknown_task_ends_the_wait_with_the_query_error(self):
        results, code, text = self.service().get_measure_result("no-such-task")
        self.assertEqual(results, [])
        self.assertIs(type(code), ErrorCode)
        self.assertNotEqual(code, ErrorCode.NO_ERROR_FOUND)
        self.assertTrue(text)

    def test_query_result_lists(self):
        service = self.service()
        task_id = self.submit(service)
        expected = ["3", [result_text(["00", "11"], [0.5, 0.5])], 0, ""]
        for query in (service.query_result, service.query_task_state_vec):
            with self.subTest(query=query.__name__):
                result = query(task_id)
                self.assertEqual(result, expected)
                self.assertIs(type(result[2]), int)

    def test_a_single_result_string_gives_no_result_texts(self):
        service = self.service()
        task_id = self.submit(service, members={"taskResult": result_text(["0"], [1.0])})
        self.assertEqual(service.query_result(task_id), ["3", [], 0, ""])

    def test_query_error_code_is_the_sign_extended_int(self):
        service = self.service()
        task_id = self.submit(service, states=["4"], errCode=-1, errInfo="bad")
        self.assertEqual(service.query_result(task_id)[2:], [2 ** 64 - 1, "bad"])

    def test_query_of_an_empty_task_id_keeps_the_list_shape(self):
        state, results, code, text = self.service().query_result("")
        self.assertEqual((state, results, text), ("", [], ""))
        self.assertIs(type(code), int)
        self.assertNotEqual(code, 0)

    def test_query_result_saves_a_finished_reply(self):
        service = self.service()
        task_id = self.submit(service)
        with tempfile.TemporaryDirectory() as directory:
            result = service.query_result(task_id, True, directory + "/")
            self.assertEqual(result[0], "3")
            saved = [name for name in os.listdir(directory) if name.endswith(".json")]
            self.assertEqual(len(saved), 1)

    def test_compiled_program_list(self):
        service = self.service()
        task_id = self.submit(service)
        # The stand-in's program without angle compensation ends in a line break.
        first, second, program = service.query_compile_prog(task_id)
        self.assertEqual((first, second), ("", ""))
        self.assertIn("CNOT q[0],q[1]", program)
        self.assertTrue(program.endswith("\n"))
        first, second, compensated = service.query_compile_prog(task_id, None)
        self.assertEqual((first, second, compensated), ("", "", program[:-1]))

    def test_expectation_and_tomography_getters(self):
        service = self.service()
        prog = bell_program()
        task_id = service.async_real_chip_expectation(prog, "Z0 Z1")
        self.assertEqual(service.get_expectation_result(task_id), [0.25, ErrorCode.NO_ERROR_FOUND, ""])
        task_id = service.async_real_chip_qst_fidelity(prog)
        self.assertEqual(service._get_qst_fidelity_result(task_id), [0.98, ErrorCode.NO_ERROR_FOUND, ""])
        task_id = service.async_real_chip_qst(prog)
        self.assertEqual(service._get_qst_result(task_id), [[BELL], ErrorCode.NO_ERROR_FOUND, ""])
        task_id = service.async_real_chip_qst_density(prog)
        half, zero = {"i": 0.0, "r": 0.5}, {"i": 0.0, "r": 0.0}
        density, code, text = service._get_qst_density_result(task_id)
        self.assertEqual((density, code, text), ([half, zero, zero, half], ErrorCode.NO_ERROR_FOUND, ""))
        self.assertEqual(list(density[0]), ["i", "r"])

    def test_tcp_recv_without_a_server(self):
        self.assertEqual(self.service().tcp_recv("127.0.0.1", free_port(), "no-task"), [False, ""])
        with self.assertRaises(TypeError):
            self.service().tcp_recv("127.0.0.1", 65536, "no-task")


class ParserAndBodyTest(ServiceTestCase):
    def test_parsers_return_their_out_parameter(self):
        service = self.service()
        text = result_text(["10", "01", "11", "00"], [0.1, 0.2, 0.3, 0.4])
        self.assertEqual(list(service.parse_task_result(text)), ["00", "01", "10", "11"])
        self.assertEqual(service.parse_probability_result([text, text])[1]["10"], 0.1)
        self.assertEqual(service.parse_probability_result([]), [])
        self.assertEqual(service.parse_prob_counts_result([]), [])
        self.assertEqual(service.parse_prob_counts_result([result_text(["1"], [7])]), [{"1": 7}])
        self.assertEqual(service.parser_expectation_result('{"taskResult": []}'), [[]])

    def test_result_dicts_follow_the_rules_of_the_result_maps(self):
        service = self.service()
        cases = [
            # keys out of order and repeated: ordered, the first value kept
            ('{"key":["10","01","11","01"],"value":[0.1,0.2,0.3,9.0]}', {"01": 0.2, "10": 0.1, "11": 0.3}),
            # out of order late, after pairs that were in order; a fault after good pairs
            ('{"key":["0","1","00","1"],"value":[0.1,0.2,0.3,0.4]}', {"0": 0.1, "00": 0.3, "1": 0.2}),
            ('{"key":["0","1"],"value":[0.5,"x"]}', {}),
            ('{"key":["1"],"value":[1]}', {"1": 1.0}),  # an integer is a probability here
            ('{"key":["0","1"],"value":[0.5]}', {}),  # lengths differ
            ('{"key":["0"],"value":["x"]}', {}),
            ("[1, 2]", {}),
            ("not json", {}),
        ]
        for text, expected in cases:
            for argument in (text, text.encode(), bytearray(text.encode())):
                with self.subTest(text=text, kind=type(argument).__name__):
                    result = service.parse_task_result(argument)
                    self.assertEqual(result, expected)
                    self.assertEqual(list(result), sorted(expected))
                    self.assertTrue(all(type(value) is float for value in result.values()))
        self.assertEqual(service.parse_task_result(b'{"key":["a\xff"],"value":[0.5]}'), {"a\ufffd": 0.5})
        # Equal values may share one object; values that only compare equal may not.
        signed_zeros = service.parse_task_result('{"key":["a","b","c"],"value":[0.0,-0.0,0.0]}')
        self.assertEqual([math.copysign(1.0, value) for value in signed_zeros.values()], [1.0, -1.0, 1.0])

        # The readers' numbers are the interpreter's own, to the last bit.
        generator = random.Random(5)
        randoms = [generator.random() * 10.0 ** -exponent for exponent in range(300)]
        keys = [format(i, "09b") for i in range(len(randoms))]
        text = result_text(keys, randoms)
        self.assertEqual(service.parse_task_result(text), dict(zip(keys, randoms)))
        self.assertEqual(service.parse_probability_result([text]), [dict(zip(keys, randoms))])

        good, integer = result_text(["1", "0"], [0.75, 0.25]), result_text(["0"], [1])
        self.assertEqual(service.parse_probability_result([good, integer, good]), [{"0": 0.25, "1": 0.75}])
        self.assertEqual(service.parse_prob_counts_result([result_text(["b", "a", "a"], [1, 2, 3])]), [{"a": 2, "b": 1}])
        counts = [1000, 2147483647, 1000, 0]
        self.assertEqual(service.parse_prob_counts_result([result_text(["0", "1", "2", "3"], counts)]),
                         [dict(zip("0123", counts))])
        with self.assertRaises(RuntimeError):
            service.parse_prob_counts_result([result_text(["0"], [-1])])
        with self.assertRaises(RuntimeError):
            service.parse_probability_result(["not json"])

        def message(*texts):
            return json.dumps({"taskId": "t", "errCode": 0, "taskResult": list(texts)})

        unordered = '{"Key":["10","01","01"],"Value":[1,0.2,9.0]}'
        messages = [
            (message(unordered, '{"key":[]}'), [{"01": 0.2, "10": 1.0}, {}]),
            (message(good, 5, good), [{"0": 0.25, "1": 0.75}]),  # reading stops at the first unreadable text
            (message(good, '{"key":["0"],"value":[]}'), [{"0": 0.25, "1": 0.75}]),
            # a result text, and the message itself, end at a NUL
            (message(good + "\0junk"), [{"0": 0.25, "1": 0.75}]),
            (message(good) + "\0junk", [{"0": 0.25, "1": 0.75}]),
            # escapes of the message itself (the \u escape of a key outside ASCII) and of its result text
            (message('{"key":["\u00e9","0"],"value":[0.5,0.5]}', '{"key":["\\u0031"],"value":[1.0]}'),
             [{"0": 0.5, "\u00e9": 0.5}, {"1": 1.0}]),
            ("not json", []),
        ]
        for text, expected in messages:
            with self.subTest(message=text):
                dicts = service.parser_sync_result(text)
                self.assertEqual(dicts, expected)
                self.assertEqual([list(d) for d in dicts], [sorted(d) for d in expected])
                self.assertTrue(all(type(v) is float for d in dicts for v in d.values()))

    def test_version_and_bodies(self):
        service = self.service()
        self.assertEqual(service.output_version(), "Version: 1.0")
        self.assertEqual(json.loads(service.build_query_msg("task-9"))["taskId"], "task-9")
        self.assertEqual(json.loads(service.build_query_msg(b"task-b"))["taskId"], "task-b")
        body = json.loads(service.build_task_msg([bell_program()], 10, "chip", True, True, True, [], "", 0, 0))
        self.assertEqual(body["QProg"], [BELL_TEXT])
        with self.assertRaises(TypeError):
            service.build_task_proto_msg(10, "chip", True, True, True, [], "", 0)
        for method in (service.noise_learning, service.async_em_compute, service.em_compute):
            with self.subTest(method=method.__name__), self.assertRaises(TypeError):
                method()
        self.assertEqual(self.standin.requests(RUN_PATH), [])


def method_arguments(params, url, port):
    """Keyword arguments for one overload of the method table: `url` for
    init_config, `port` for tcp_recv."""
    by_name = {"url": url, "ip": "127.0.0.1", "port": port, "is_save": False, "log_cout": False,
               "result_str": result_text(["0"], [1]), "json_str": "{}", "rep_json": "{}",
               "config_str": '{"ChipID": "any_quantum_chip"}', "hamiltonian": "Z0"}
    by_kind = {PROG: bell_program(), PROGS: [bell_program()], TEXTS: [BELL_TEXT], INTS: [0, 1], "int": 10,
               "bool": True, "str": "text"}
    kwargs = {}
    for name, kind, _ in params:
        if name in by_name:
            kwargs[name] = [by_name[name]] if kind == TEXTS else by_name[name]
        else:
            kwargs[name] = by_kind[kind]
    return kwargs


class MethodTableCallTest(ServiceTestCase):
    """Calls every overload of the method table with each parameter given by
    its documented keyword, and checks the Python type of what comes back."""

    def test_every_overload_answers_to_its_keywords(self):
        result_types = {"str": str, "float": float, "None": type(None), "tavrin_service.ErrorCode": ErrorCode,
                        "list": list, "List[float]": list}
        for name, params, result in METHOD_TABLE:
            kwargs = method_arguments(params, self.standin.base_url, free_port())
            with self.subTest(method=name, parameters=list(kwargs)):
                value = getattr(self.service(), name)(**kwargs)
                self.assertIsInstance(value, result_types.get(result, dict if result.startswith("Dict") else list))


class StoppedServiceTest(ServiceTestCase):
    """A service whose URL was refused reaches nothing, and one whose log-in
    failed sends no request that needs the token: every such call returns at
    once, with the code that stopped it where the call returns a code."""

    # Where the code is: the getters' lists hold an ErrorCode at 1, the query
    # lists a plain int at 2; get_token returns it.
    CODE_AT = {"get_token": None, "get_expectation_result": 1, "get_measure_result": 1, "_get_qst_result": 1,
               "_get_qst_density_result": 1, "_get_qst_fidelity_result": 1, "query_result": 2,
               "query_task_state_vec": 2}
    # Calls that post nothing to the service (tcp_recv waits on the channel it is given).
    LOCAL = {"init_config", "get_token", "build_init_msg", "build_task_msg", "build_task_proto_msg",
             "build_expectation_task_msg", "build_qst_task_msg", "build_query_msg", "tcp_recv", "parser_sync_result",
             "parser_expectation_result", "parse_task_result", "parse_probability_result",
             "parse_prob_counts_result", "output_version"}
    # Calls whose requests carry no token: a failed log-in does not stop them.
    TOKENLESS = {"noise_learning", "async_em_compute", "em_compute"}
    EMPTY = ({}, [], "", 0.0, ["", "", ""])
    LOGIN_CODE = 5

    def call_at_once(self, service, name, params):
        """The call's result, or the RuntimeError it raised, after checking that it took at most 1 s."""
        # Port 0: tcp_recv waits on port 1, where nothing listens.
        kwargs = method_arguments(params, self.standin.base_url, 0)
        if "config_str" in kwargs:
            kwargs["config_str"] = '{"ChipID": 72}'  # a configuration that would go out
        start = time.monotonic()
        try:
            with native_output():
                value = getattr(service, name)(**kwargs)
        except RuntimeError as error:
            value = error
        self.assertLess(time.monotonic() - start, 1.0)
        return value

    def check_stopped(self, name, value, code):
        if name in self.CODE_AT:
            where = self.CODE_AT[name]
            self.assertEqual(int(value if where is None else value[where]), code)
        elif name == "run_simulator":
            self.assertIsInstance(value, RuntimeError)
        elif name not in self.LOCAL:
            self.assertIn(value, self.EMPTY)

    def test_a_refused_url_stops_every_call(self):
        with CountingListener() as listener:
            # Refused for what follows its last ':'; libcurl would still reach the listener.
            url = "http://127.0.0.1:%d/base:" % listener.port
            for name, params, _ in METHOD_TABLE:
                with self.subTest(method=name, parameters=[p[0] for p in params]):
                    with native_output():
                        service = QTavrinServiceBase(url, False, api_key="k")
                    value = self.call_at_once(service, name, params)
                    self.check_stopped(name, value, int(ErrorCode.ERR_INVALID_URL))
                    self.assertEqual(listener.connections, 0)

    def test_a_failed_log_in_stops_every_call_that_needs_the_token(self):
        self.standin.script([{"path": "/management/tavrinosmachinelogin", "error_code": self.LOGIN_CODE}])
        for name, params, _ in METHOD_TABLE:
            if name in self.LOCAL or name in self.TOKENLESS:
                continue
            with self.subTest(method=name, parameters=[p[0] for p in params]):
                with native_output():
                    service = QTavrinServiceBase(self.standin.base_url, False, api_key="k")
                posted = len(self.standin.requests())
                value = self.call_at_once(service, name, params)
                self.check_stopped(name, value, self.LOGIN_CODE)
                self.assertEqual(len(self.standin.requests()), posted)


class InterpreterTest(ServiceTestCase):
    def test_the_interpreter_lock_is_held_during_a_call(self):
        self.standin.script([{"path": RUN_PATH, "times": 1, "delay_ms": 400}])
        service = self.service()
        stamps, stop = [], threading.Event()

        def tick():
            while not stop.is_set():
                stamps.append(time.monotonic())
                time.sleep(0.001)

        ticker = threading.Thread(target=tick)
        ticker.start()
        try:
            time.sleep(0.02)
            start = time.monotonic()
            service.run(bell_program())
            end = time.monotonic()
        finally:
            stop.set()
            ticker.join(5)
        self.assertGreater(end - start, 0.35)
        # Allow one switch interval at each end for the hand-over of the lock.
        inside = [t for t in stamps if start + 0.05 < t < end - 0.05]
        self.assertEqual(inside, [])

    def test_no_thread_outlives_a_call(self):
        service = self.service()
        before = len(os.listdir("/proc/self/task"))
        service.run(bell_program())
        task_id = service.async_run(bell_program())
        service.get_measure_result(task_id)
        self.assertEqual(len(os.listdir("/proc/self/task")), before)

    def test_signals_keep_their_meaning_after_a_service_is_built(self):
        script = ("import os, signal, sys, tavrin_service\n"
                  "s = tavrin_service.QTavrinServiceBase(sys.argv[1], False, api_key='k')\n"
                  "try:\n"
                  "    os.kill(os.getpid(), signal.SIGINT)\n"
                  "    print('no interrupt')\n"
                  "except KeyboardInterrupt:\n"
                  "    print('KeyboardInterrupt')\n"
                  "sys.stdout.flush()\n"
                  "os.kill(os.getpid(), signal.SIGTERM)\n")
        done = subprocess.run([sys.executable, "-c", script, self.standin.base_url], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.stdout, "KeyboardInterrupt\n")
        self.assertEqual(done.returncode, -15)


if __name__ == "__main__":
    unittest.main()
