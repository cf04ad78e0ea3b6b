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

#include <string>
#include <vector>

namespace py = pybind11;
using namespace Zorvex3;

namespace {

/// How many qubits and angles a gate function of program text takes.
enum class GateShape { Q1, Q1_P1, Q1_P2, Q1_P3, Q1_P4, Q2, Q2_P1, Q2_P4, Q3 };

struct GateFunction {
    const char* name;
    GateShape shape;
};

// The gate names of program text, each made through create_gate.
constexpr GateFunction gate_functions[] = {
    {"H", GateShape::Q1},       {"T", GateShape::Q1},      {"S", GateShape::Q1},       {"X", GateShape::Q1},
    {"Y", GateShape::Q1},       {"Z", GateShape::Q1},      {"I", GateShape::Q1},       {"X1", GateShape::Q1},
    {"Y1", GateShape::Q1},      {"Z1", GateShape::Q1},     {"ECHO", GateShape::Q1},    {"IDLE", GateShape::Q1_P1},
    {"P", GateShape::Q1_P1},    {"RX", GateShape::Q1_P1},  {"RY", GateShape::Q1_P1},   {"RZ", GateShape::Q1_P1},
    {"U1", GateShape::Q1_P1},   {"U2", GateShape::Q1_P2},  {"RPHI", GateShape::Q1_P2}, {"U3", GateShape::Q1_P3},
    {"U4", GateShape::Q1_P4},   {"CRX", GateShape::Q2_P1}, {"CRY", GateShape::Q2_P1},  {"CRZ", GateShape::Q2_P1},
    {"CNOT", GateShape::Q2},    {"CZ", GateShape::Q2},     {"SWAP", GateShape::Q2},    {"ISWAP", GateShape::Q2},
    {"SQISWAP", GateShape::Q2}, {"MS", GateShape::Q2},     {"CP", GateShape::Q2_P1},   {"RXX", GateShape::Q2_P1},
    {"RYY", GateShape::Q2_P1},  {"RZZ", GateShape::Q2_P1}, {"RZX", GateShape::Q2_P1},  {"CU", GateShape::Q2_P4},
    {"TOFFOLI", GateShape::Q3},
};

void add_gate_function(py::module_& m, const GateFunction& gate)
{
    const std::string name = gate.name;
    switch (gate.shape) {
    case GateShape::Q1:
        m.def(
            gate.name, [name](size_t q) { return create_gate(name, {q}, {}); }, py::arg("q"));
        break;
    case GateShape::Q1_P1:
        m.def(
            gate.name, [name](size_t q, double a) { return create_gate(name, {q}, {a}); }, py::arg("q"),
            py::arg("angle"));
        break;
    case GateShape::Q1_P2:
        m.def(
            gate.name,
            [name](size_t q, double a, double b) {
                return create_gate(name, {q}, {a, b});
            },
            py::arg("q"), py::arg("p0"), py::arg("p1"));
        break;
    case GateShape::Q1_P3:
        m.def(
            gate.name,
            [name](size_t q, double a, double b, double c) {
                return create_gate(name, {q}, {a, b, c});
            },
            py::arg("q"), py::arg("p0"), py::arg("p1"), py::arg("p2"));
        break;
    case GateShape::Q1_P4:
        m.def(
            gate.name,
            [name](size_t q, double a, double b, double c, double d) {
                return create_gate(name, {q}, {a, b, c, d});
            },
            py::arg("q"), py::arg("p0"), py::arg("p1"), py::arg("p2"), py::arg("p3"));
        break;
    case GateShape::Q2:
        m.def(
            gate.name,
            [name](size_t q0, size_t q1) {
                return create_gate(name, {q0, q1}, {});
            },
            py::arg("q0"), py::arg("q1"));
        break;
    case GateShape::Q2_P1:
        m.def(
            gate.name,
            [name](size_t q0, size_t q1, double a) {
                return create_gate(name, {q0, q1}, {a});
            },
            py::arg("q0"), py::arg("q1"), py::arg("angle"));
        break;
    case GateShape::Q2_P4:
        m.def(
            gate.name,
            [name](size_t q0, size_t q1, double a, double b, double c, double d) {
                return create_gate(name, {q0, q1}, {a, b, c, d});
            },
            py::arg("q0"), py::arg("q1"), py::arg("p0"), py::arg("p1"), py::arg("p2"), py::arg("p3"));
        break;
    case GateShape::Q3:
        m.def(
            gate.name,
            [name](size_t q0, size_t q1, size_t q2) {
                return create_gate(name, {q0, q1, q2}, {});
            },
            py::arg("q0"), py::arg("q1"), py::arg("q2"));
        break;
    }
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
        .def(py::init<size_t>(), py::arg("qubits_num"))
        .def(py::init<const QCircuit&>(), py::arg("circuit"))
        .def("halvetir", &QProg::halvetir, py::arg("precision"),
             "The program as HalvetIR text, gate parameters written with `precision` decimals.");
    add_append<QProg, QGate>(prog);
    add_append<QProg, QCircuit>(prog);
    add_append<QProg, QMeasure>(prog);
    add_append<QProg, QProg>(prog);

    for (const auto& gate : gate_functions)
        add_gate_function(m, gate);
    m.def(
        "measure", [](size_t qubit, size_t cbit) { return QMeasure(qubit, CBit(cbit)); }, py::arg("qubit"),
        py::arg("cbit"), "Measurement of `qubit` into classical bit `cbit`.");
}
