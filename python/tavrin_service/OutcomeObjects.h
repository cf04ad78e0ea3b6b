#pragma once
// The Python objects of outcome dicts, made through the interpreter's C API:
// for results of 2^20 and more states, pybind11's conversions cost more than
// the objects themselves. Every reader that returns an outcome dict makes its
// keys and values here.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace tavrin_binding {

namespace py = pybind11;

/// A new reference, or the pending Python error raised.
py::object checked(PyObject* object);

/// A str of the key's bytes; bytes that are not UTF-8 are replaced.
py::object key_text(std::string_view key);

/// Float objects for a dict's values, made in order. A value equal to the one
/// before it (bit for bit) shares its object: results whose states all have
/// one value need one object, not one per state.
class SharedFloats {
public:
    py::object operator()(double value);

private:
    py::object m_last;
    double m_last_value = 0.0;
};

/// An empty dict sized for `size` items (as far as the interpreter allows),
/// so that a large result is not rehashed at every doubling.
py::object presized_dict(std::size_t size);

/// Sets dict[key] = value; the pending Python error raised when that fails.
void set_item(const py::object& dict, const py::object& key, const py::object& value);

/// The dicts of the result getters' maps: keys in the map's (ascending) order.
py::object outcome_map_dict(const std::map<std::string, double>& map);

} // namespace tavrin_binding
