#pragma once
// The Python objects of outcome dicts, made through the interpreter's C API:
// for results of 2^20 and more states, pybind11's conversions cost more than
// the objects themselves. Every reader that returns an outcome dict makes it
// here.
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tavrin_binding {

namespace py = pybind11;

/// A new reference, or the pending Python error raised.
py::object checked(PyObject* object);

/// A str of the key's bytes; bytes that are not UTF-8 are replaced.
py::object key_text(std::string_view key);

/// The value objects of one dict. Results repeat their values (every state
/// of an even distribution, the multiples of 1/shots of a measurement): a
/// value met again while its object is still at hand shares that object
/// instead of making another one, which saves the memory of a million
/// objects where a result has few distinct values. The objects are
/// immutable; only `is` can tell.
template <typename Number> class SharedNumbers {
public:
    /// A borrowed reference, valid while this object lives.
    PyObject* operator()(Number value);

private:
    struct Slot {
        std::uint64_t bits = 0;
        py::object object;
    };
    static constexpr int kSlotBits = 10;

    std::array<Slot, std::size_t{1} << kSlotBits> m_slots;
};

extern template class SharedNumbers<double>;
extern template class SharedNumbers<std::size_t>;

/// One outcome dict, filled pair by pair in the order its keys are to
/// iterate in.
class OutcomeDict {
public:
    OutcomeDict();

    /// dict[key] = value (borrowed).
    void add(std::string_view key, PyObject* value);

    py::object take() { return std::move(m_dict); }

private:
    py::object m_dict;
};

/// The dicts of the result getters' and runs' maps: keys in the map's
/// (ascending) order.
py::object outcome_map_dict(const std::map<std::string, double>& map);
py::object outcome_map_dict(const std::map<std::string, std::size_t>& map);

} // namespace tavrin_binding
