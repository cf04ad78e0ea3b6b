#include "OutcomeObjects.h"

#include <Python.h>

#include <algorithm>
#include <cstring>

namespace tavrin_binding {

namespace {

std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof value);
    return bits;
}

std::uint64_t bits_of(std::size_t value)
{
    return value;
}

PyObject* new_number(double value)
{
    return PyFloat_FromDouble(value);
}

PyObject* new_number(std::size_t value)
{
    return PyLong_FromSize_t(value);
}

template <typename Number> py::object map_dict(const std::map<std::string, Number>& map)
{
    OutcomeDict dict;
    SharedNumbers<Number> values;
    for (const auto& [key, value] : map) {
        dict.add(key, values(value));
    }
    return dict.take();
}

} // namespace

py::object checked(PyObject* object)
{
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(object);
}

py::object key_text(std::string_view key)
{
    const bool ascii = std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        return checked(PyUnicode_DecodeUTF8(key.data(), static_cast<Py_ssize_t>(key.size()), "replace"));
    }
    py::object text = checked(PyUnicode_New(static_cast<Py_ssize_t>(key.size()), 0x7F));
    std::copy(key.begin(), key.end(), static_cast<char*>(PyUnicode_DATA(text.ptr())));
    return text;
}

template <typename Number> PyObject* SharedNumbers<Number>::operator()(Number value)
{
    // Fibonacci hashing: the top bits of the product mix every bit of the value.
    const std::uint64_t bits = bits_of(value);
    Slot& slot = m_slots[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];
    if (!slot.object || slot.bits != bits) {
        slot.object = checked(new_number(value));
        slot.bits = bits;
    }
    return slot.object.ptr();
}

template class SharedNumbers<double>;
template class SharedNumbers<std::size_t>;

// Not _PyDict_NewPresized: it makes a table of the general kind, whose
// entries carry each key's hash (24 bytes where a table of str keys needs
// 16), and caps its size far below a large result's, so that the dict
// still grows and ends a third larger than one grown from empty.
OutcomeDict::OutcomeDict() : m_dict(checked(PyDict_New())) {}

void OutcomeDict::add(std::string_view key, PyObject* value)
{
    const py::object text = key_text(key);
    if (PyDict_SetItem(m_dict.ptr(), text.ptr(), value) != 0) {
        throw py::error_already_set();
    }
}

py::object outcome_map_dict(const std::map<std::string, double>& map)
{
    return map_dict(map);
}

py::object outcome_map_dict(const std::map<std::string, std::size_t>& map)
{
    return map_dict(map);
}

} // namespace tavrin_binding
