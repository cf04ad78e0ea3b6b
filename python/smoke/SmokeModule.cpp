// An extension module with nothing in it but the gate-name table, built the
// same way as the product modules: it proves the CPython 3.13 build path.
#include "Core/QuantumCircuit/QuantumGate/GateType.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

PYBIND11_MODULE(tavrin_smoke, m)
{
    m.doc() = "Build check of the extension path.";
    m.def("gate_names", [] {
        std::map<int, std::string> names;
        for (const auto& [kind, name] : Zorvex3::gate_type_to_name)
            names.emplace(kind, name);
        return names;
    });
}
