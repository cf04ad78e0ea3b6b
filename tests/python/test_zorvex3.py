"""The framework's Python module as far as cloud users need it: programs built
with << and written as HalvetIR text."""
import unittest

import zorvex3
from zorvex3 import CNOT, CU, H, RPHI, RX, RZX, TOFFOLI, U2, U3, U4, measure

# Each gate function of program text with the number of qubits and angles it takes.
GATE_FUNCTIONS = {
    "H": (1, 0), "T": (1, 0), "S": (1, 0), "X": (1, 0), "Y": (1, 0), "Z": (1, 0), "I": (1, 0), "X1": (1, 0),
    "Y1": (1, 0), "Z1": (1, 0), "ECHO": (1, 0), "IDLE": (1, 1), "P": (1, 1), "RX": (1, 1), "RY": (1, 1),
    "RZ": (1, 1), "U1": (1, 1), "U2": (1, 2), "RPHI": (1, 2), "U3": (1, 3), "U4": (1, 4), "CRX": (2, 1),
    "CRY": (2, 1), "CRZ": (2, 1), "CNOT": (2, 0), "CZ": (2, 0), "SWAP": (2, 0), "ISWAP": (2, 0),
    "SQISWAP": (2, 0), "MS": (2, 0), "CP": (2, 1), "RXX": (2, 1), "RYY": (2, 1), "RZZ": (2, 1), "RZX": (2, 1),
    "CU": (2, 4), "TOFFOLI": (3, 0),
}


class ProgramTest(unittest.TestCase):
    def test_bell_program_text(self):
        prog = zorvex3.QProg()
        same = prog << H(0) << CNOT(0, 1) << measure(0, 0) << measure(1, 1)
        self.assertIs(same, prog)
        self.assertEqual(prog.halvetir(8),
                         "QINIT 2\nCREG 2\nH q[0]\nCNOT q[0],q[1]\nMEASURE q[0],c[0]\nMEASURE q[1],c[1]\n")

    def test_circuits_and_programs_nest(self):
        circuit = zorvex3.QCircuit()
        same = circuit << RX(1, 0.5) << CU(0, 1, 1.0, 2.0, 3.0, 4.0)
        self.assertIs(same, circuit)
        nested = zorvex3.QCircuit()
        nested << circuit << H(2)
        inner = zorvex3.QProg(nested)
        outer = zorvex3.QProg(3)
        outer << inner << circuit << CNOT(0, 2) << measure(2, 0)
        self.assertEqual(outer.halvetir(2).splitlines()[2:],
                         ["RX q[1],(0.50)", "CU q[0],q[1],(1.00,2.00,3.00,4.00)", "H q[2]",
                          "RX q[1],(0.50)", "CU q[0],q[1],(1.00,2.00,3.00,4.00)", "CNOT q[0],q[2]",
                          "MEASURE q[2],c[0]"])

    def test_nesting_stops_at_the_bound(self):
        # Circuits and programs nest at most 1000 levels: the nests at the
        # bound are written whole, one level more is refused.
        refusal = "Nesting of circuits and programs deeper than 1000 levels."
        bell_text = "QINIT 2\nCREG 1\nH q[0]\nCNOT q[0],q[1]\n"
        circuit = zorvex3.QCircuit()
        circuit << H(0) << CNOT(0, 1)
        prog = zorvex3.QProg()
        prog << H(0) << CNOT(0, 1)
        for _ in range(999):
            circuit = zorvex3.QCircuit() << circuit
            prog = zorvex3.QProg() << prog
        self.assertEqual(zorvex3.QProg(circuit).halvetir(8), bell_text)
        self.assertEqual(prog.halvetir(8), bell_text)

        receivers = (zorvex3.QCircuit(), zorvex3.QProg())
        for receiver, nest in zip(receivers, (circuit, prog)):
            with self.assertRaises(ValueError) as refused:
                receiver << nest
            self.assertEqual(str(refused.exception), refusal)
        self.assertEqual(zorvex3.QProg(receivers[0]).halvetir(8), zorvex3.QProg().halvetir(8))
        self.assertEqual(receivers[1].halvetir(8), zorvex3.QProg().halvetir(8))

    def test_appending_copies(self):
        circuit = zorvex3.QCircuit()
        prog = zorvex3.QProg()
        prog << circuit
        circuit << H(0)
        self.assertEqual(prog.halvetir(8), zorvex3.QProg().halvetir(8))

    def test_keywords_name_the_qubits_and_angles_in_order(self):
        cases = [
            (U3(lam=0.3, phi=0.2, theta=0.1, q=4), "U3 q[4],(0.10,0.20,0.30)"),
            (U2(q=1, lam=0.2, phi=0.1), "U2 q[1],(0.10,0.20)"),
            (RPHI(q=0, phi=0.2, theta=0.1), "RPhi q[0],(0.10,0.20)"),
            (U4(q=0, delta=0.4, gamma=0.3, beta=0.2, alpha=0.1), "U4 q[0],(0.10,0.20,0.30,0.40)"),
            (CU(target=1, control=0, delta=0.4, gamma=0.3, beta=0.2, alpha=0.1),
             "CU q[0],q[1],(0.10,0.20,0.30,0.40)"),
            (CNOT(target=0, control=1), "CNOT q[1],q[0]"),
            (RZX(q1=0, q0=1, theta=0.5), "RZX q[1],q[0],(0.50)"),
        ]
        for gate, line in cases:
            with self.subTest(line=line):
                prog = zorvex3.QProg(5)
                prog << gate
                self.assertEqual(prog.halvetir(2).splitlines()[-1], line)

    def test_every_gate_function_takes_its_qubits_and_angles(self):
        for name, (qubits, angles) in GATE_FUNCTIONS.items():
            with self.subTest(gate=name):
                gate = getattr(zorvex3, name)(*range(qubits), *[0.25] * angles)
                self.assertIsInstance(gate, zorvex3.QGate)
                with self.assertRaises(TypeError):
                    getattr(zorvex3, name)(*range(qubits + 1), *[0.25] * angles)

    def test_a_gate_whose_qubits_repeat_is_refused(self):
        for make, qubit in [(lambda: CNOT(0, 0), 0), (lambda: zorvex3.SWAP(3, 3), 3),
                            (lambda: TOFFOLI(0, 0, 1), 0), (lambda: TOFFOLI(0, 1, 1), 1),
                            (lambda: TOFFOLI(2, 1, 2), 2), (lambda: zorvex3.CRZ(4, 4, 0.5), 4)]:
            with self.subTest(qubit=qubit):
                with self.assertRaisesRegex(ValueError, "qubit %d twice" % qubit):
                    make()

    def test_an_index_whose_count_overflows_is_refused(self):
        largest = 2 ** 64 - 1
        for make in [lambda: H(largest), lambda: CNOT(0, largest), lambda: measure(largest, 0),
                     lambda: measure(0, largest)]:
            with self.assertRaisesRegex(ValueError, "too large"):
                make()
        # The largest index whose count fits is still written.
        prog = zorvex3.QProg()
        prog << H(largest - 1)
        self.assertEqual(prog.halvetir(8).splitlines()[0], "QINIT %d" % largest)


class IntegerArgumentTest(unittest.TestCase):
    """A Python int reaches the framework whole or is refused, never narrowed."""

    def test_counts_indices_and_precision(self):
        angled = zorvex3.QProg()
        angled << RX(0, 0.5)
        largest_int = 2 ** 31 - 1

        def text_line(make, line):
            def call(value):
                prog = zorvex3.QProg()
                prog << make(value)
                return line % value in prog.halvetir(8).splitlines()
            return call

        # (call, the bound that larger values exceed, or None when every value of the type is taken)
        calls = [
            ("QProg(qubits_num)", zorvex3.QProg, "qubits_num", largest_int),
            ("halvetir(precision)", angled.halvetir, "precision", largest_int),
            ("H(q)", text_line(H, "H q[%d]"), None, None),
            ("CNOT(0, target)", text_line(lambda v: CNOT(0, v), "CNOT q[0],q[%d]"), None, None),
            ("measure(qubit, 0)", text_line(lambda v: measure(v, 0), "MEASURE q[%d],c[0]"), None, None),
            ("measure(0, cbit)", text_line(lambda v: measure(0, v), "MEASURE q[0],c[%d]"), None, None),
        ]
        for label, call, name, bound in calls:
            for value in [2 ** 31, 2 ** 32, 2 ** 63, 10 ** 12]:
                with self.subTest(call=label, value=value):
                    if bound is None:
                        self.assertTrue(call(value))
                    else:
                        with self.assertRaises(ValueError) as raised:
                            call(value)
                        self.assertEqual(str(raised.exception), "%s %d is too large: at most %d" % (name, value, bound))
            # Outside the parameter's type: no overload converts it, as for every int parameter of both modules.
            for value in [-1, 2 ** 64]:
                with self.subTest(call=label, value=value):
                    with self.assertRaisesRegex(TypeError, r"incompatible .*arguments(.|\n)*Invoked with: .*%d" % value):
                        call(value)


if __name__ == "__main__":
    unittest.main()
