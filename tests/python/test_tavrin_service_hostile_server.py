"""The module against a broken or hostile service on loopback: every call ends
in its designed error value or a clear exception, within its bound, without a
crash, and without printing a secret."""
import contextlib
import json
import math
import os
import subprocess
import sys
import tempfile
import time
import unittest

import zorvex3  # registers the program type the methods take
import standin_case
from counting_listener import CountingListener
from tavrin_service import ErrorCode, QTavrinServiceBase
from tavrin_standin.harness import StandIn
from zorvex3 import CNOT, H, measure

RUN_PATH = "/task/realQuantum/run"
QUERY_PATH = "/task/realQuantum/query"
LOGIN_PATH = "/management/tavrinosmachinelogin"
API_KEY = "hostile-test-key-31"
# Far beyond any bound of the client: only Ctrl-C ends these waits in the test's time.
HANG_MS = 60000


def bell_program():
    prog = zorvex3.QProg()
    prog << H(0) << CNOT(0, 1) << measure(0, 0) << measure(1, 1)
    return prog


def compact(value):
    return json.dumps(value, separators=(",", ":"))


@contextlib.contextmanager
def native_output():
    """Collects what the module writes to file descriptors 1 and 2."""
    captured = {}
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        sys.stdout.flush()
        sys.stderr.flush()
        saved = os.dup(1), os.dup(2)
        os.dup2(out.fileno(), 1)
        os.dup2(err.fileno(), 2)
        try:
            yield captured
        finally:
            os.dup2(saved[0], 1)
            os.dup2(saved[1], 2)
            os.close(saved[0])
            os.close(saved[1])
            for name, stream in (("out", out), ("err", err)):
                stream.seek(0)
                captured[name] = stream.read().decode("utf-8", "replace")


def seconds_until_interrupted(call, delay=0.3):
    """Ctrl-C reaches this process `delay` seconds into `call` (sent by a child
    process: the call holds the interpreter lock, so no Python thread could);
    returns how long after the signal the call ended with KeyboardInterrupt."""
    sender = subprocess.Popen(["/bin/sh", "-c", "sleep %s; kill -INT %d" % (delay, os.getpid())])
    start = time.monotonic()
    try:
        call()
    except KeyboardInterrupt:
        return time.monotonic() - start - delay
    finally:
        sender.wait()
    raise AssertionError("the call ended without KeyboardInterrupt")


class HostileServerTestCase(standin_case.StandInTestCase):
    def service(self):
        return QTavrinServiceBase(self.standin.base_url, False, api_key=API_KEY)

    def script_run_task(self, **task):
        self.standin.script([{"path": RUN_PATH, "times": 1, "task": task}])


class CtrlCTest(HostileServerTestCase):
    def test_ctrl_c_ends_every_wait_within_about_a_second(self):
        url = self.standin.base_url
        cases = [
            ("constructor", [{"path": LOGIN_PATH, "delay_ms": HANG_MS}],
             lambda service: QTavrinServiceBase(url, False, api_key=API_KEY)),
            ("run", [{"path": RUN_PATH, "delay_ms": HANG_MS}], lambda service: service.run(bell_program())),
            ("query_result", [{"path": QUERY_PATH, "delay_ms": HANG_MS}],
             lambda service: service.query_result("any-task")),
            ("get_measure_result of a task that keeps running",
             [{"path": RUN_PATH, "task": {"states": ["2"]}}],
             lambda service: service.get_measure_result(service.async_run(bell_program()))),
            ("tcp_recv on a silent channel", [{"path": "channel", "channel": "silent"}],
             lambda service: service.tcp_recv("127.0.0.1", self.standin.port, "any-task")),
        ]
        for name, rules, call in cases:
            with self.subTest(name):
                self.standin.reset()
                service = self.service()
                self.standin.script(rules)
                with native_output():
                    late = seconds_until_interrupted(lambda: call(service))
                # Pauses and the channel ask every 0.1 s, a transfer about every second.
                self.assertLess(late, 5.0)
        # The module works on after an interrupt.
        self.standin.reset()
        self.assertEqual(self.service().run(bell_program()), {"00": 0.5, "11": 0.5})


class UndecodableTextTest(HostileServerTestCase):
    def test_server_texts_reach_python_with_undecodable_bytes_replaced(self):
        service = self.service()
        # The result text holds a raw 0xFF byte, the error text a broken
        # sequence and an escaped lone surrogate (which the reader writes as
        # the three bytes ED B2 80).
        result_text = b'{\\"key\\":[\\"0\xff\\"],\\"value\\":[1.0]}'
        reply = (b'{"taskId":"u-1","taskState":"3","errCode":0,"errInfo":"bad \xc3\x28 and \\udc80",'
                 b'"taskResult":["' + result_text + b'"]}')
        self.standin.script([{"path": RUN_PATH, "times": 1, "reply_hex": b'{"errCode":0,"taskId":"t\xfe"}'.hex()}])
        self.assertEqual(service.async_run(bell_program()), "t\ufffd")

        self.standin.script([{"path": QUERY_PATH, "reply_hex": reply.hex()}])
        state, texts, code, info = service.query_result("u-1")
        self.assertEqual((state, code), ("3", 0))
        self.assertEqual(texts, ['{"key":["0\ufffd"],"value":[1.0]}'])
        self.assertEqual(info, "bad \ufffd( and \ufffd\ufffd\ufffd")
        with native_output():
            self.assertEqual(service.get_measure_result("u-1"), [[{"0\ufffd": 1.0}], ErrorCode.NO_ERROR_FOUND, ""])

        self.standin.reset()
        self.script_run_task(task_id="u-1")
        self.standin.script([{"path": "channel", "times": 1, "frames": [{"type": 2, "body_hex": reply.hex()}]}])
        self.assertEqual(service.run(bell_program()), {"0\ufffd": 1.0})

        self.standin.script([{"path": "channel", "frames": [{"type": 2, "body_hex": b'{"note":"\xff"}'.hex()}]}])
        self.assertEqual(service.tcp_recv("127.0.0.1", self.standin.port, "u-2"), [True, '{"note":"\ufffd"}'])


class HostileReplyTest(HostileServerTestCase):
    def test_deep_nesting_on_every_path_ends_in_a_designed_value(self):
        deep = 150000
        with native_output() as output:
            self.standin.script([{"path": LOGIN_PATH, "times": 1, "reply": {"errCode": 0, "token": "t"},
                                  "nest": deep}])
            refused = QTavrinServiceBase(self.standin.base_url, False, api_key=API_KEY)
        self.assertIn("log-in failed with errCode 36", output["err"])
        self.assertEqual(refused.run(bell_program()), {})

        service = self.service()
        self.standin.script([{"path": RUN_PATH, "times": 1, "reply": {"errCode": 0, "taskId": "x"}, "nest": deep}])
        with native_output():
            self.assertEqual(service.run(bell_program()), {})
        self.standin.script([{"path": QUERY_PATH, "times": 1, "reply": {"taskId": "x"}, "nest": deep}])
        self.assertEqual(service.query_result("x"), ["", [], int(ErrorCode.UNDEFINED_ERROR), ""])
        # A result message that cannot be read leaves the result to polling.
        self.standin.script([{"path": "channel", "frames": [{"type": 2, "nest": deep}]}])
        self.assertEqual(service.run(bell_program()), {"00": 0.5, "11": 0.5})

    def test_numbers_beyond_a_double_are_failed_reads(self):
        service = self.service()
        huge = "9" * 400 + ".0"
        self.assertEqual(service.parser_expectation_result(compact({"taskResult": [huge, "0.5"]})), [[0.5]])
        self.script_run_task(members={"taskResult": ["7" * 200000 + ".5"]}, states=["3"])
        with native_output():
            self.assertEqual(service.real_chip_expectation(bell_program(), "Z0"), 0.0)

    def test_error_codes_that_are_no_integer_are_never_success(self):
        service = self.service()
        self.standin.script([{"path": RUN_PATH, "times": 1, "reply": {"errCode": "33", "taskId": "t-33"}}])
        self.assertEqual(service.async_run(bell_program()), "")
        self.standin.script([{"path": QUERY_PATH, "times": 1,
                              "reply": {"taskId": "t", "taskState": "3", "taskResult": [], "errCode": "33",
                                        "errInfo": ""}}])
        state, _, code, info = service.query_result("t")
        self.assertEqual((state, code), ("3", int(ErrorCode.JSON_FIELD_ERROR)))
        self.assertIn("errCode", info)

    def test_a_task_that_failed_without_a_code_is_no_success(self):
        service = self.service()
        self.script_run_task(states=["4"], members={})
        self.standin.script([{"path": "channel", "frames": [{"type": 2, "members": {"errCode": 0}}]}])
        with native_output():
            self.assertEqual(service.run(bell_program()), {})


class NumberTextTest(HostileServerTestCase):
    """Numbers in replies and result texts are read to the double nearest
    each, as float() reads them."""

    def script_every_run(self, result_text):
        self.standin.reset()
        self.standin.script([{"path": RUN_PATH, "task": {"members": {"taskResult": [result_text]}}}])

    def assert_same_float(self, value, expected, text):
        self.assertEqual(value, expected, text[:40])
        self.assertEqual(math.copysign(1.0, value), math.copysign(1.0, expected), text[:40])

    def test_long_decimal_numbers_in_a_log_in_reply_leave_the_interpreter_alive(self):
        tiny = "0." + "0" * 400 + "1"
        self.standin.script([{"path": LOGIN_PATH, "times": 1, "raw": True,
                              "reply": '{"errCode":0,"token":"t","x":%s,"y":[%s]}' % (tiny, tiny)}])
        script = ("import sys, zorvex3\n"
                  "from shortened_waits import shorten_waits\n"
                  "from tavrin_service import QTavrinServiceBase\n"
                  "shorten_waits()\n"
                  "prog = zorvex3.QProg()\n"
                  "prog << zorvex3.H(0) << zorvex3.CNOT(0, 1) << zorvex3.measure(0, 0) << zorvex3.measure(1, 1)\n"
                  "print(QTavrinServiceBase(sys.argv[1], False, api_key=sys.argv[2]).run(prog))\n")
        done = subprocess.run([sys.executable, "-c", script, self.standin.base_url, API_KEY], capture_output=True,
                              text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
        self.assertEqual(done.stdout.splitlines()[-1], "{'00': 0.5, '11': 0.5}")

    def test_result_numbers_are_read_as_float_reads_them(self):
        service = self.service()
        texts = ["0.000001e-320", "0." + "0" * 340 + "1", "0." + "0" * 324 + "1", "-0." + "0" * 5000 + "1",
                 "0." + "0" * 322 + "1", "-1e-400", "5e-324", "2.2250738585072011e-308", "-0.0",
                 "1.7976931348623158e308", "1.7976931348623159e308", "-1.8e308"]
        for text in texts:
            result_text = '{"key":["00","11"],"value":[%s,0.5]}' % text
            with self.subTest(text=text[:40]):
                self.script_every_run(result_text)
                with native_output():
                    by_run = service.run(bell_program())
                    by_getter, code, _ = service.get_measure_result(service.async_run(bell_program()))
                self.assertEqual(code, ErrorCode.NO_ERROR_FOUND)
                for result in (by_run, by_getter[0], service.parse_task_result(result_text)):
                    self.assertEqual(result.keys(), {"00", "11"})
                    self.assert_same_float(result["00"], float(text), text)
                if "e" not in text:
                    values = service.parser_expectation_result(compact({"taskResult": [text]}))
                    self.assert_same_float(values[0][0], float(text), text)
                if not math.isinf(float(text)):
                    self.standin.reset()
                    self.standin.script([{"path": RUN_PATH,
                                          "task": {"members": {"taskResult": [text], "qSTFidelity": text}}}])
                    task_id = service.async_run(bell_program())
                    with native_output():
                        getters = [service.get_expectation_result(task_id), service._get_qst_fidelity_result(task_id)]
                    for value, code, _ in getters:
                        self.assertEqual(code, ErrorCode.NO_ERROR_FOUND)
                        self.assert_same_float(value, float(text), text)
        # Beyond the range of a double: the literals that the reading refuses stay refused.
        self.script_every_run('{"key":["00"],"value":[1e400]}')
        with native_output():
            self.assertEqual(service.run(bell_program()), {})

    def test_result_arrays_of_different_lengths_give_no_result(self):
        service = self.service()
        for text in ['{"key":["00","11"],"value":[0.5,0.5,0.25]}', '{"key":["00","11"],"value":[0.5]}']:
            with self.subTest(text=text):
                self.script_every_run(text)
                with native_output():
                    self.assertEqual(service.run(bell_program()), {})
                    self.assertEqual(service.run([bell_program()]), [])
                    maps, code, _ = service.get_measure_result(service.async_run(bell_program()))
                self.assertEqual((maps, code), ([], ErrorCode.JSON_FIELD_ERROR))
                self.assertEqual(service.parser_sync_result(compact({"taskResult": [text]})), [])
                self.assertEqual(service.parse_probability_result([text]), [])
                self.assertEqual(service.parse_task_result(text), {})


class ReplyMemoryTest(HostileServerTestCase):
    def test_a_length_header_takes_no_memory_before_its_bytes_come(self):
        # A log-in reply announces 1 GiB, sends 60 bytes and closes, on every try.
        reply = compact({"errCode": 0, "token": "t" * 40}).ljust(60)
        self.standin.script([{"path": LOGIN_PATH, "raw": True, "reply": reply, "content_length": 2 ** 30 - 100}])
        child = "\n".join([
            "import resource, sys",
            "import zorvex3",
            "from shortened_waits import shorten_waits",
            "from tavrin_service import QTavrinServiceBase",
            "shorten_waits()",
            "QTavrinServiceBase(sys.argv[1], False, api_key=%r)" % API_KEY,
            "print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)",
        ])
        done = subprocess.run([sys.executable, "-c", child, self.standin.base_url], capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("log-in failed", done.stderr)
        self.assertEqual(len(self.standin.requests(LOGIN_PATH)), 11)
        # Far below the announced gigabyte: the interpreter, the module and a
        # reserve of 64 MiB ahead of the bytes.
        self.assertLess(int(done.stdout.split()[-1]), 512)


class ArgumentTest(HostileServerTestCase):
    def test_counts_and_indices_that_would_wrap_raise_value_error(self):
        service = self.service()
        with native_output(), self.assertRaisesRegex(ValueError, "shot must not be negative, got -1"):
            service.run_simulator(bell_program(), -1)
        with native_output(), self.assertRaisesRegex(ValueError, "qubit index 4294967296 does not fit in 32 bits"):
            service.run_simulator(bell_program(), [0, 2 ** 32])
        self.assertEqual(self.standin.requests("/task/run"), [])

    def test_a_url_without_a_port_is_announced_and_every_call_ends_at_once(self):
        with native_output() as output:
            service = QTavrinServiceBase("http://127.0.0.1", True, api_key=API_KEY)
        self.assertEqual(output["err"], 'tavrin_service: start failed with errCode 32 ERR_INVALID_URL: '
                                        'unusable URL "http://127.0.0.1": it has no port\n')
        self.assertNotIn("stoul", output["out"])
        with native_output() as output:
            with self.assertRaisesRegex(RuntimeError, "^Error: full_amplitude run error: 32$"):
                service.run_simulator(bell_program(), 10)
            self.assertEqual(service.run(bell_program()), {})
            self.assertEqual(service.async_run(bell_program()), "")
        self.assertNotIn("stoul", output["out"] + output["err"])


class SchemeTest(HostileServerTestCase):
    def test_only_http_and_https_urls_are_taken(self):
        with CountingListener() as listener:
            for scheme in ("ftp", "file", "gopher"):
                url = "%s://127.0.0.1:%d" % (scheme, listener.port)
                with self.subTest(url=url):
                    with native_output() as output:
                        service = QTavrinServiceBase(url, False, api_key=API_KEY)
                        code = service.get_measure_result("task-1")[1]
                    self.assertEqual(output["err"], 'tavrin_service: start failed with errCode 32 ERR_INVALID_URL: '
                                                    'unusable URL "%s": its scheme "%s" is not http or https\n'
                                     % (url, scheme))
                    self.assertEqual(code, ErrorCode.ERR_INVALID_URL)
            self.assertEqual(listener.connections, 0)
        # The scheme is compared without case.
        service = QTavrinServiceBase("HTTP" + self.standin.base_url[len("http"):], False, api_key=API_KEY)
        self.assertEqual(service.run(bell_program()), {"00": 0.5, "11": 0.5})


class SecretAndLogInTest(HostileServerTestCase):
    def test_texts_that_echo_the_key_are_printed_masked(self):
        echo = "key %s is not allowed" % API_KEY
        service = self.service()
        self.standin.script([{"path": RUN_PATH, "times": 1, "error_code": 12, "error_info": echo}])
        self.script_run_task(states=["4"], errCode=7, errInfo=echo)
        with native_output() as output:
            self.assertEqual(service.run(bell_program()), {})
            task_id = service.async_run(bell_program())
            _, code, info = service.get_measure_result(task_id)
        self.assertEqual(info, echo, "the caller's own value keeps the text")
        printed = output["out"] + output["err"]
        self.assertIn("Task failed, errCode: 12errInfo: key *** is not allowed", printed)
        self.assertIn("Task failed!, errInfo: key *** is not allowed", printed)
        self.assertNotIn(API_KEY, printed)

    def test_a_failed_log_in_is_announced_and_token_calls_fail_at_once(self):
        self.standin.script([{"path": LOGIN_PATH, "status": 500, "raw": True, "reply": "<html>oops</html>"}])
        with native_output() as output:
            service = QTavrinServiceBase(self.standin.base_url, False, api_key=API_KEY)
            self.assertEqual(service.run(bell_program()), {})
            self.assertEqual(service.async_run(bell_program()), "")
        self.assertEqual(output["out"], "")
        self.assertRegex(output["err"], r"^tavrin_service: log-in failed with errCode 36 UNDEFINED_ERROR: .+\n$")
        self.assertEqual(self.standin.requests(RUN_PATH), [])

    def test_a_certificate_that_no_authority_vouches_for_is_refused(self):
        with StandIn(tls=True) as https:
            with native_output() as output:
                service = QTavrinServiceBase(https.base_url, False, api_key=API_KEY)
                self.assertEqual(service.run(bell_program()), {})
            self.assertIn("log-in failed with errCode 3", output["err"])
            self.assertIn("certificate", output["err"])
            self.assertEqual(https.requests(), [])


if __name__ == "__main__":
    unittest.main()
