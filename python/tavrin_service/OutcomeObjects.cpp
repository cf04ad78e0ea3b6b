/*
 * Makes outcome-dict objects through the C API: checked owns each new reference or raises the
 * pending error, and outcome_map_dict fills a presized dict from a map with key_text keys and
 * SharedFloats values.
 */
#include "OutcomeObjects.h"

#include <Python.h>

#include <algorithm>
#include <cstring>

namespace tavrin_binding {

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
        // Any byte of 0x80 or above means the key needs the UTF-8 decoder, with replacement.
        return checked(PyUnicode_DecodeUTF8(key.data(), static_cast<Py_ssize_t>(key.size()), "replace"));
    }
    // A maximum character of 0x7F gives an ASCII string stored one byte per character, so the
    // key's bytes are copied in directly.
    py::object text = checked(PyUnicode_New(static_cast<Py_ssize_t>(key.size()), 0x7F));
    std::copy(key.begin(), key.end(), static_cast<char*>(PyUnicode_DATA(text.ptr())));
    return text;
}

py::object SharedFloats::operator()(double value)
{
    // The comparison is bitwise, so 0.0 and -0.0 get separate objects.
    if (!m_last || std::memcmp(&value, &m_last_value, sizeof value) != 0) {
        m_last = checked(PyFloat_FromDouble(value));
        m_last_value = value;
    }
    return m_last;
}

py::object presized_dict(std::size_t size)
{
    return checked(_PyDict_NewPresized(static_cast<Py_ssize_t>(size)));
}

void set_item(const py::object& dict, const py::object& key, const py::object& value)
{
    if (PyDict_SetItem(dict.ptr(), key.ptr(), value.ptr()) != 0) {
        throw py::error_already_set();
    }
}

py::object outcome_map_dict(const std::map<std::string, double>& map)
{
    py::object dict = presized_dict(map.size());
    SharedFloats values;
    for (const auto& [key, value] : map) {
        set_item(dict, key_text(key), values(value));
    }
    return dict;
}

} // namespace tavrin_binding
