"""The cloud stand-in: request decoding, recording, rules and task states."""

import bz2
import http.client
import json
import socket
import unittest

from tavrin_standin.harness import StandIn, StandInError


def post_chunked(service, path, data, chunk_size=7):
    connection = http.client.HTTPConnection(service.host, service.port, timeout=10)
    chunks = [data[i:i + chunk_size] for i in range(0, len(data), chunk_size)]
    connection.request("POST", path, body=iter(chunks), encode_chunked=True,
                       headers={"Transfer-Encoding": "chunked", "Content-Type": "application/json"})
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, body


def post(service, path, data):
    connection = http.client.HTTPConnection(service.host, service.port, timeout=10)
    connection.request("POST", path, body=data)
    reply = connection.getresponse()
    body = reply.read()
    connection.close()
    return reply.status, body


class StandInTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = StandIn().start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.service.reset()

    def test_records_chunked_and_bzip2_bodies_as_sent(self):
        text = b'{"token":"a","token":"b"}'
        packed = bz2.compress(text, 9)
        post_chunked(self.service, "/task/run", text)
        post_chunked(self.service, "/task/run", packed)
        plain, compressed = self.service.requests("/task/run")
        self.assertEqual(plain["body"], text.decode())
        self.assertTrue(plain["chunked"])
        self.assertFalse(plain["compressed"])
        self.assertEqual(compressed["body"], text.decode())
        self.assertTrue(compressed["compressed"])
        self.assertEqual(compressed["raw_body"].encode("latin-1"), packed)

    def test_login_hands_out_the_token_of_this_run(self):
        status, body = post(self.service, "/management/login", b'{"username":"u","password":"p"}')
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"errCode": 0, "errInfo": "", "token": self.service.token()})
        with StandIn() as other:
            self.assertNotEqual(other.token(), self.service.token())
            self.assertNotEqual(other.port, self.service.port)

    def test_rules_apply_in_order_for_their_count(self):
        self.service.script([{"path": "/task/realQuantum/run", "times": 1, "error_code": 33},
                             {"path": "/task/realQuantum/run", "times": 1, "raw": True, "status": 502,
                              "reply": "<html>proxy</html>"}])
        replies = [post(self.service, "/task/realQuantum/run", b"{}") for _ in range(3)]
        self.assertEqual(json.loads(replies[0][1])["errCode"], 33)
        self.assertEqual(replies[1], (502, b"<html>proxy</html>"))
        self.assertIn("taskId", json.loads(replies[2][1]))

    def test_closed_connection_and_compressed_reply(self):
        self.service.script([{"path": "/x", "times": 1, "close": True},
                             {"path": "/x", "times": 1, "bzip2": True, "reply": {"a": 1}}])
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionError)):
            post(self.service, "/x", b"{}")
        status, body = post(self.service, "/x", b"{}")
        self.assertEqual(json.loads(bz2.decompress(body)), {"a": 1})

    def test_task_states_follow_the_script_and_the_last_repeats(self):
        self.service.script([{"path": "/task/realQuantum/run", "task": {"states": ["5", "2", "3"]}}])
        _, body = post(self.service, "/task/realQuantum/run", b'{"TaskType":0,"QProg":["a","b"]}')
        task_id = json.loads(body)["taskId"]
        query = json.dumps({"taskId": task_id}).encode()
        replies = [json.loads(post(self.service, "/task/realQuantum/query", query)[1]) for _ in range(4)]
        self.assertEqual([r["taskState"] for r in replies], ["5", "2", "3", "3"])
        finished = replies[2]
        self.assertEqual(len(finished["taskResult"]), 2)
        self.assertEqual(json.loads(finished["taskResult"][0]), {"key": ["00", "11"], "value": [0.5, 0.5]})
        self.assertEqual(json.loads(finished["probCount"][1]), {"key": ["00", "11"], "value": [500, 500]})
        unknown = json.loads(post(self.service, "/task/realQuantum/query", b'{"taskId":"nope"}')[1])
        self.assertEqual((unknown["taskState"], unknown["errCode"]), ("4", 28))

    def test_simulator_results_depend_on_the_machine_kind(self):
        cases = [
            ({"QMachineType": "0", "Configuration": {"shot": 10, "measure_type": 1}},
             {"key": ["00", "11"], "value": [0.5, 0.5]}),
            ({"QMachineType": "0", "Configuration": {"measure_type": 3}}, {"ResultType": 4, "Value": 0.25}),
            ({"QMachineType": "3", "Configuration": {"measure_type": 2, "Amplitude": "01"}},
             {"Key": ["01"], "ValueReal": [0.0], "ValueImag": [0.0]}),
        ]
        for body, result in cases:
            _, reply = post(self.service, "/task/run", json.dumps(body).encode())
            query = json.dumps({"taskId": json.loads(reply)["taskId"]}).encode()
            state = json.loads(post(self.service, "/task/realQuantum/query", query)[1])
            self.assertEqual(json.loads(state["taskResult"]), result, body)

    def test_a_refused_channel_keeps_its_port_and_listens_again_on_reset(self):
        # While the channel refuses connections no other socket may take its
        # port (an outgoing connection's ephemeral port could), or the reset
        # that listens again would fail.
        self.service._control("POST", "channel", {"listening": False})
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((self.service.host, self.service.channel_port), timeout=10).close()
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as intruder, self.assertRaises(OSError):
            intruder.bind((self.service.host, self.service.channel_port))
        self.service.reset()
        socket.create_connection((self.service.host, self.service.channel_port), timeout=10).close()

    def test_a_failing_control_request_answers_with_its_reason(self):
        # A body that is JSON but no object fails inside the stand-in: the
        # caller learns that, not a connection closed without a word.
        with self.assertRaisesRegex(StandInError, "channel failed with status 500: .+"):
            self.service._control("POST", "channel", "not an object")


if __name__ == "__main__":
    unittest.main()
