#include "OutcomeDicts.h"

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <utility>

#include "QTavrinOS/ResultParsers.h"

namespace tavrin_binding {

namespace {

using QTavrinOS::OutcomeKind;

/// A new reference, or the pending Python error raised.
py::object checked(PyObject* object)
{
    if (object == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(object);
}

/// A str of the key's bytes; bytes that are not UTF-8 are replaced.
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

template <OutcomeKind kind> py::object value_object(const QTavrinOS::OutcomePairs& pairs, std::size_t i)
{
    if constexpr (kind == OutcomeKind::probability) {
        return checked(PyFloat_FromDouble(pairs.probability(i)));
    } else {
        return checked(PyLong_FromSize_t(pairs.count(i)));
    }
}

bool keys_ascend(const QTavrinOS::OutcomePairs& pairs)
{
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (pairs.key(i) < pairs.key(i - 1)) {
            return false;
        }
    }
    return true;
}

/// Positions of the pairs with keys in ascending byte order, equal keys in
/// text order.
std::vector<std::size_t> ascending_positions(const QTavrinOS::OutcomePairs& pairs)
{
    std::vector<std::size_t> positions(pairs.size());
    std::iota(positions.begin(), positions.end(), std::size_t{0});
    if (!keys_ascend(pairs)) {
        std::stable_sort(positions.begin(), positions.end(),
                         [&pairs](std::size_t a, std::size_t b) { return pairs.key(a) < pairs.key(b); });
    }
    return positions;
}

/// The dict that a std::map of the pairs would become: keys in ascending byte
/// order (the order a dict then iterates in), the first value of a repeated
/// key kept.
template <OutcomeKind kind> py::object outcome_dict(const QTavrinOS::OutcomePairs& pairs)
{
    // Sized for the pairs up front (as far as the interpreter allows), so
    // that a large result is not rehashed at every doubling.
    py::object dict = checked(_PyDict_NewPresized(static_cast<Py_ssize_t>(pairs.size())));
    std::string_view last_key;
    bool first = true;
    for (const std::size_t i : ascending_positions(pairs)) {
        const std::string_view key = pairs.key(i);
        if (!first && key == last_key) {
            continue;
        }
        first = false;
        last_key = key;
        if (PyDict_SetItem(dict.ptr(), key_text(key).ptr(), value_object<kind>(pairs, i).ptr()) != 0) {
            throw py::error_already_set();
        }
    }
    return dict;
}

/// Appends one dict per text to `dicts`.
template <OutcomeKind kind> QTavrinOS::OnPairs appending_dicts(py::list& dicts)
{
    return [&dicts](const QTavrinOS::OutcomePairs& pairs) { dicts.append(outcome_dict<kind>(pairs)); };
}

template <OutcomeKind kind> py::object outcome_dicts(const std::vector<std::string>& texts)
{
    py::list dicts;
    QTavrinOS::read_strict_result_texts(texts, kind, appending_dicts<kind>(dicts));
    return std::move(dicts);
}

} // namespace

ProbabilityDict probability_dict(Zorvex3::QTavrinService&, std::string_view result_str)
{
    rapidjson::Document document;
    QTavrinOS::OutcomePairs pairs;
    QTavrinOS::read_probability_pairs(result_str, document, pairs);
    return {outcome_dict<OutcomeKind::probability>(pairs)};
}

ProbabilityDicts probability_dicts(Zorvex3::QTavrinService&, const std::vector<std::string>& result_str)
{
    return {outcome_dicts<OutcomeKind::probability>(result_str)};
}

ProbabilityDicts result_message_dicts(Zorvex3::QTavrinService&, const std::string& json_str)
{
    JsonMsg::JsonParser reply;
    reply.load_json(json_str.c_str());
    py::list dicts;
    QTavrinOS::read_probability_result_vec(reply, appending_dicts<OutcomeKind::probability>(dicts));
    return {std::move(dicts)};
}

CountDicts count_dicts(Zorvex3::QTavrinService&, const std::vector<std::string>& result_str)
{
    return {outcome_dicts<OutcomeKind::count>(result_str)};
}

} // namespace tavrin_binding
