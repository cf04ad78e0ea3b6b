#pragma once
// Dispatchers of the methods whose service members report through
// out-parameters: each declares the out-parameters, calls the member on the
// calling thread and packs what they hold into a new Python list (or returns
// the single out-parameter itself).
#include "QTavrinOS/ResultChannel/TavrinTaskQueryResult.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "ReplacedText.h"

#include <pybind11/pybind11.h>

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin_binding {

namespace py = pybind11;
using Service = Zorvex3::QTavrinService;
using ProbabilityMaps = std::vector<std::map<std::string, double>>;
using CountMaps = std::vector<std::map<std::string, size_t>>;

/// get_measure_result, _get_qst_result, _get_qst_density_result: [list of dicts, ErrorCode, str].
using MapsGetter = bool (Service::*)(const std::string&, ProbabilityMaps&, QTavrinOS::ErrorCode&, std::string&);
/// get_expectation_result, _get_qst_fidelity_result: [float, ErrorCode, str].
using ValueGetter = bool (Service::*)(const std::string&, double&, QTavrinOS::ErrorCode&, std::string&);

py::list maps_getter_list(Service& service, const std::string& task_id, MapsGetter getter);
py::list value_getter_list(Service& service, const std::string& task_id, ValueGetter getter);

/// query_result and query_task_state_vec: [state, result texts, error code as int, error text].
py::list query_result_list(Service& service, const std::string& task_id);
/// query_result with the save flag and the directory of the saved file.
py::list query_result_list(Service& service, const std::string& task_id, bool is_save, std::string& file_path);

/// [received?, result text].
py::list tcp_recv_list(Service& service, const std::string& ip, const unsigned short& port, const std::string& task_id);

/// ["", "", compiled program text]: the first two texts are never written.
py::list compile_prog_list(Service& service, std::string task_id, bool without_compensate);

/// [list of float]: the values wrapped in a one-element list.
py::list expectation_values_list(Service& service, const std::string& json_str);

/// A member whose result is converted with the texts in it replaced where
/// they are not UTF-8; a member without a result as it is.
template <typename Result, typename... Args> auto replacing_text(Result (Service::*member)(Args...))
{
    if constexpr (std::is_void_v<Result>) {
        return member;
    } else {
        return [member](Service& service, Args... args) {
            return ReplacedText<Result>{(service.*member)(std::forward<Args>(args)...)};
        };
    }
}

/// Any other callable (the dispatchers above) as it is: it converts its own result.
template <typename Func> std::decay_t<Func> replacing_text(Func&& func)
{
    return std::forward<Func>(func);
}

} // namespace tavrin_binding
