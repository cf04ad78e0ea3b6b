#include "ResultLists.h"

#include <cstdint>
#include <utility>

#include <pybind11/stl.h>

namespace tavrin_binding {

namespace {

// What a list carries when the member returns without writing an out-parameter
// (a getter that caught an exception, a query refused before any reply): never
// a code that reads as success, and a neutral value.
constexpr auto unwritten_error_code = QTavrinOS::ErrorCode::UNDEFINED_ERROR;
constexpr double unwritten_value = 0.0;

/// A new list of the items, each converted as it is appended (texts with
/// undecodable bytes replaced).
template <typename... Items> py::list result_list(const Items&... items)
{
    py::list list;
    (list.append(to_python(items)), ...);
    return list;
}

QTavrinOS::TavrinTaskQueryResult empty_record()
{
    QTavrinOS::TavrinTaskQueryResult record{};
    record.errCode = static_cast<uint64_t>(unwritten_error_code);
    return record;
}

py::list record_list(const QTavrinOS::TavrinTaskQueryResult& record)
{
    // The error code is the record's unsigned 64-bit value, a plain int in Python.
    return result_list(record.taskState, record.taskResultVec, record.errCode, record.errInfo);
}

} // namespace

py::list maps_getter_list(Service& service, const std::string& task_id, MapsGetter getter)
{
    ProbabilityMaps result;
    auto code = unwritten_error_code;
    std::string text;
    (service.*getter)(task_id, result, code, text);
    return result_list(result, code, text);
}

py::list value_getter_list(Service& service, const std::string& task_id, ValueGetter getter)
{
    double value = unwritten_value;
    auto code = unwritten_error_code;
    std::string text;
    (service.*getter)(task_id, value, code, text);
    return result_list(value, code, text);
}

py::list query_result_list(Service& service, const std::string& task_id)
{
    auto record = empty_record();
    service.query_result(task_id, record);
    return record_list(record);
}

py::list query_result_list(Service& service, const std::string& task_id, bool is_save, std::string& file_path)
{
    auto record = empty_record();
    service.query_result(task_id, record, is_save, file_path);
    return record_list(record);
}

py::list tcp_recv_list(Service& service, const std::string& ip, const unsigned short& port, const std::string& task_id)
{
    std::string text;
    const bool received = service.tcp_recv(ip, port, task_id, text);
    return result_list(received, text);
}

py::list compile_prog_list(Service& service, std::string task_id, bool without_compensate)
{
    const std::string unused_first, unused_second;
    std::string program_text;
    service.query_compile_prog(std::move(task_id), program_text, without_compensate);
    return result_list(unused_first, unused_second, program_text);
}

py::list expectation_values_list(Service& service, const std::string& json_str)
{
    std::vector<double> values;
    service.parser_expectation_result(json_str, values);
    return result_list(values);
}

} // namespace tavrin_binding
