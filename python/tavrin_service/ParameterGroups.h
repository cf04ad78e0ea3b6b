#pragma once
// Parameter groups that many methods of QTavrinServiceBase share: names and
// default objects, in the order the methods take them. Each call makes fresh
// default objects, so every registration owns its own.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

namespace tavrin_binding {

namespace py = pybind11;

/// shot, chip_id, is_amend, is_mapping, is_optimization, specified_block.
inline auto task_params()
{
    return std::make_tuple(py::arg_v("shot", 1000), py::arg_v("chip_id", std::string("any_quantum_chip")),
                           py::arg_v("is_amend", true), py::arg_v("is_mapping", true),
                           py::arg_v("is_optimization", true),
                           py::arg_v("specified_block", std::vector<unsigned int>{}));
}

/// The task parameters without is_amend, for the count runs.
inline auto count_task_params()
{
    return std::make_tuple(py::arg_v("shot", 1000), py::arg_v("chip_id", std::string("any_quantum_chip")),
                           py::arg_v("is_mapping", true), py::arg_v("is_optimization", true),
                           py::arg_v("specified_block", std::vector<unsigned int>{}));
}

/// describe, point_lable (the name is part of the interface as spelled).
inline auto tail_params()
{
    return std::make_tuple(py::arg_v("describe", std::string()), py::arg_v("point_lable", 0));
}

/// prog, hamiltonian, qubits, then the task parameters.
inline auto expectation_params()
{
    return std::tuple_cat(
        std::make_tuple(py::arg("prog"), py::arg("hamiltonian"), py::arg_v("qubits", std::vector<unsigned int>{})),
        task_params());
}

/// Wraps single annotations (a py::arg, a docstring) so they join the groups.
template <typename... Extras> auto params(Extras&&... extras)
{
    return std::make_tuple(std::forward<Extras>(extras)...);
}

/// Registers one method with the annotations of every group, in order.
template <typename Class, typename Func, typename... Groups>
void add_method(Class& cls, const char* name, Func&& func, Groups&&... groups)
{
    std::apply([&](auto&&... extras) { cls.def(name, std::forward<Func>(func), extras...); },
               std::tuple_cat(std::forward<Groups>(groups)...));
}

} // namespace tavrin_binding
