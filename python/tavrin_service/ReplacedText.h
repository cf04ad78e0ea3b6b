#pragma once
// Results of the service as Python values, with every byte sequence of a text
// that is not UTF-8 replaced by U+FFFD: texts from the service (task ids,
// result texts, dict keys, error texts) are nobody's to check before they
// reach Python, and one bad byte must not turn a finished call into a
// UnicodeDecodeError.
#include <pybind11/pybind11.h>

#include "OutcomeObjects.h"

#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin_binding {

namespace py = pybind11;

/// A result whose texts become str with undecodable bytes replaced.
template <typename T> struct ReplacedText {
    T value;
};

// Declared first, so that the containers find the overloads of their elements.
py::object to_python(const std::string& text);
py::object to_python(const std::map<std::string, double>& outcomes);
template <typename T> py::object to_python(const std::vector<T>& items);
template <typename Key, typename Value> py::object to_python(const std::map<Key, Value>& map);
template <typename T> py::object to_python(const T& value);

inline py::object to_python(const std::string& text)
{
    PyObject* str = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (str == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(str);
}

/// Outcome dicts, as the result getters hand them over: made through the C API.
inline py::object to_python(const std::map<std::string, double>& outcomes)
{
    return outcome_map_dict(outcomes);
}

template <typename T> py::object to_python(const std::vector<T>& items)
{
    py::list list;
    for (const T& item : items) {
        list.append(to_python(item));
    }
    return std::move(list);
}

template <typename Key, typename Value> py::object to_python(const std::map<Key, Value>& map)
{
    py::dict dict;
    for (const auto& [key, value] : map) {
        dict[to_python(key)] = to_python(value);
    }
    return std::move(dict);
}

/// Numbers, flags, ErrorCode and complex numbers, as pybind11 converts them.
template <typename T> py::object to_python(const T& value)
{
    return py::cast(value);
}

} // namespace tavrin_binding

namespace pybind11::detail {

/// Converts a ReplacedText result; its name in signatures is that of the
/// wrapped type.
template <typename T> struct type_caster<tavrin_binding::ReplacedText<T>> {
    static constexpr auto name = make_caster<T>::name;

    static handle cast(const tavrin_binding::ReplacedText<T>& result, return_value_policy, handle)
    {
        return tavrin_binding::to_python(result.value).release();
    }
};

} // namespace pybind11::detail
