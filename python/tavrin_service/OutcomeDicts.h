#pragma once
// The result-text parsers as Python calls them: each dict is built straight
// from the parsed text, without the std::map that the C++ members fill, under
// the same rules (what is read, what is refused, what is raised).
#include <pybind11/pybind11.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "QTavrinOS/ResultReaders/OutcomeScan.h"
#include "QTavrinOS/Service/QTavrinService.h"

namespace tavrin_binding {

namespace py = pybind11;

/// A Python value built without its C++ counterpart; signatures name it as
/// `Shape`, the C++ type it stands for.
template <typename Shape> struct BuiltAs {
    py::object value;
};

using ProbabilityDict = BuiltAs<std::map<std::string, double>>;
using ProbabilityDicts = BuiltAs<std::vector<std::map<std::string, double>>>;
using CountDicts = BuiltAs<std::vector<std::map<std::string, size_t>>>;

/// parse_task_result: the lenient one-text parser's outcomes; an empty dict
/// for text that is not JSON or holds no pairs.
ProbabilityDict probability_dict(Zorvex3::QTavrinService& service, std::string_view result_str);

/// parse_probability_result and parse_prob_counts_result: one dict per text,
/// up to the first text that the strict list parsers refuse. The texts are
/// read where the caller's str objects hold them, not copied.
ProbabilityDicts probability_dicts(Zorvex3::QTavrinService& service, const std::vector<std::string_view>& result_str);
CountDicts count_dicts(Zorvex3::QTavrinService& service, const std::vector<std::string_view>& result_str);

/// parser_sync_result: one dict per result text of a result message, up to
/// the first text that cannot be read. The message is read where the
/// caller's object holds it (a str's UTF-8 form, bytes), which ends in a NUL
/// as a std::string's text does: the reading stops at a NUL inside it.
ProbabilityDicts result_message_dicts(Zorvex3::QTavrinService& service, std::string_view json_str);

/// The dicts of pairs scanned beforehand: the objects every reader of the
/// text must build, without reading it (the benchmarks' floor).
py::object probability_dict_of(const QTavrinOS::ScannedOutcomes& scanned);
py::object count_dict_of(const QTavrinOS::ScannedOutcomes& scanned);

} // namespace tavrin_binding

namespace pybind11::detail {

template <typename Shape> struct type_caster<tavrin_binding::BuiltAs<Shape>> {
    static constexpr auto name = make_caster<Shape>::name;

    static handle cast(const tavrin_binding::BuiltAs<Shape>& result, return_value_policy, handle)
    {
        return result.value.inc_ref();
    }
};

} // namespace pybind11::detail
