// TavrinNoiseParams and ErrorCode, the two plain types of the module.
#include "ModuleRegistration.h"

#include "QTavrinOS/Common/ErrorCode.h"
#include "QTavrinOS/Service/TavrinNoiseParams.h"

namespace tavrin_binding {

namespace py = pybind11;
using QTavrinOS::ErrorCode;

void register_noise_params(py::module_& m)
{
    // No constructor: Python code reads and writes instances but cannot make one.
    using QTavrinOS::TavrinNoiseParams;
    py::class_<TavrinNoiseParams>(m, "TavrinNoiseParams", "tarvin noise simulate params")
        .def_readwrite("noise_model", &TavrinNoiseParams::noise_model)
        .def_readwrite("single_gate_param", &TavrinNoiseParams::single_gate_param)
        .def_readwrite("double_gate_param", &TavrinNoiseParams::double_gate_param)
        .def_readwrite("single_p2", &TavrinNoiseParams::single_p2)
        .def_readwrite("double_p2", &TavrinNoiseParams::double_p2)
        .def_readwrite("single_pgate", &TavrinNoiseParams::single_pgate)
        .def_readwrite("double_pgate", &TavrinNoiseParams::double_pgate);
}

void register_error_code(py::module_& m)
{
    // A plain enumeration of a scoped enum: a member equals only a member of
    // the same value, never a plain int.
    py::enum_<ErrorCode> error_code(m, "ErrorCode", "tarvin error code");
    for (const auto& [code, name] : QTavrinOS::error_code_names)
        error_code.value(name, code);
    error_code.export_values();
}

} // namespace tavrin_binding
