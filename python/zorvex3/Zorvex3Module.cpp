// The framework's own Python module, reduced to what a cloud user needs to
// write a program: programs, circuits, gates, measurements, appending with <<
// and the program text. It registers Zorvex3::QProg in pybind11's shared type
// registry, where tavrin_service finds it; tavrin_service registers no program
// type of its own.
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;
using namespace Zorvex3;

namespace {

template <typename T, size_t> using Repeat = T;

/// The framework keeps a program's qubit count (its register's size) and the
/// decimals of its text (for the formatting library) as signed 32-bit ints: a
/// larger count would turn negative or wrap.
constexpr size_t kLargestCount = std::numeric_limits<int>::max();

/// `value` when it is at most `bound`; every count and index that a Python
/// int gives the framework passes here whole, as a size_t.
size_t at_most(size_t value, size_t bound, const std::string& what)
{
    if (value > bound) {
        throw py::value_error(what + " " + std::to_string(value) + " is too large: at most " + std::to_string(bound));
    }
    return value;
}

/// An index whose count (the index plus one) a program text can state: the
/// largest size_t would write its register as "QINIT 0".
size_t checked_index(size_t index, const char* what)
{
    return at_most(index, std::numeric_limits<size_t>::max() - 1, std::string(what) + " index");
}

/// The gate's qubits when each is valid and none is given twice: a gate on a
/// repeated qubit has no meaning and would be written as invalid program text.
std::vector<size_t> checked_qubits(const std::string& name, std::vector<size_t> qubits)
{
    for (size_t i = 0; i < qubits.size(); ++i) {
        checked_index(qubits[i], "qubit");
        for (size_t j = 0; j < i; ++j) {
            if (qubits[j] == qubits[i]) {
                throw py::value_error("gate " + name + " is given qubit " + std::to_string(qubits[i]) + " twice");
            }
        }
    }
    return qubits;
}

/// A function taking the gate's qubits, then its angles, that makes the gate
/// through create_gate.
template <size_t... Q, size_t... A>
auto gate_maker(std::string name, std::index_sequence<Q...>, std::index_sequence<A...>)
{
    return [name = std::move(name)](Repeat<size_t, Q>... qubits, Repeat<double, A>... angles) {
        return create_gate(name, checked_qubits(name, {qubits...}), {angles...});
    };
}

/// Registers the gate function `name` with one Python parameter name per
/// qubit and angle, in the order create_gate reads them.
template <size_t Qubits, size_t Angles, typename... Names>
void def_gate(py::module_& m, const char* name, Names... parameter_names)
{
    static_assert(sizeof...(Names) == Qubits + Angles, "one name per qubit and angle");
    m.def(name, gate_maker(name, std::make_index_sequence<Qubits>(), std::make_index_sequence<Angles>()),
          py::arg(parameter_names)...);
}

/// One function per gate name of create_gate, the names of program text.
void add_gate_functions(py::module_& m)
{
    for (const char* name : {"H", "T", "S", "X", "Y", "Z", "I", "X1", "Y1", "Z1", "ECHO"})
        def_gate<1, 0>(m, name, "q");
    for (const char* name : {"P", "RX", "RY", "RZ", "U1"})
        def_gate<1, 1>(m, name, "q", "theta");
    def_gate<1, 1>(m, "IDLE", "q", "duration");
    def_gate<1, 2>(m, "U2", "q", "phi", "lam");
    def_gate<1, 2>(m, "RPHI", "q", "theta", "phi");
    def_gate<1, 3>(m, "U3", "q", "theta", "phi", "lam");
    def_gate<1, 4>(m, "U4", "q", "alpha", "beta", "gamma", "delta");
    for (const char* name : {"CRX", "CRY", "CRZ", "CP"})
        def_gate<2, 1>(m, name, "control", "target", "theta");
    def_gate<2, 0>(m, "CNOT", "control", "target");
    for (const char* name : {"CZ", "SWAP", "ISWAP", "SQISWAP", "MS"})
        def_gate<2, 0>(m, name, "q0", "q1");
    for (const char* name : {"RXX", "RYY", "RZZ", "RZX"})
        def_gate<2, 1>(m, name, "q0", "q1", "theta");
    def_gate<2, 4>(m, "CU", "control", "target", "alpha", "beta", "gamma", "delta");
    def_gate<3, 0>(m, "TOFFOLI", "control0", "control1", "target");
}

/// `target << element` appends a copy and returns the same Python object, so
/// that appends chain: prog << H(0) << CNOT(0, 1).
template <typename Target, typename Element, typename Class> void add_append(Class& cls)
{
    cls.def(
        "__lshift__",
        [](py::object self, const Element& element) {
            self.cast<Target&>() << element;
            return self;
        },
        py::is_operator());
}

} // namespace

PYBIND11_MODULE(zorvex3, m)
{
    m.doc() = "Programs, circuits, gates and measurements of the quantum-programming framework.";

    py::class_<QGate>(m, "QGate");
    py::class_<QMeasure>(m, "QMeasure");

    py::class_<QCircuit> circuit(m, "QCircuit");
    circuit.def(py::init<>());
    add_append<QCircuit, QGate>(circuit);
    add_append<QCircuit, QCircuit>(circuit);

    py::class_<QProg> prog(m, "QProg");
    prog.def(py::init<>())
        .def(py::init([](size_t qubits_num) { return QProg(at_most(qubits_num, kLargestCount, "qubits_num")); }),
             py::arg("qubits_num"))
        .def(py::init<const QCircuit&>(), py::arg("circuit"))
        .def(
            "halvetir",
            [](const QProg& prog, size_t precision) {
                return prog.halvetir(static_cast<unsigned>(at_most(precision, kLargestCount, "precision")));
            },
            py::arg("precision"), "The program as HalvetIR text, gate parameters written with `precision` decimals.");
    add_append<QProg, QGate>(prog);
    add_append<QProg, QCircuit>(prog);
    add_append<QProg, QMeasure>(prog);
    add_append<QProg, QProg>(prog);

    add_gate_functions(m);
    m.def(
        "measure",
        [](size_t qubit, size_t cbit) {
            return QMeasure(checked_index(qubit, "qubit"), CBit(checked_index(cbit, "classical bit")));
        },
        py::arg("qubit"), py::arg("cbit"), "Measurement of `qubit` into classical bit `cbit`.");
}
