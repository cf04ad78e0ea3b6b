#include "OutcomeDicts.h"

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string_view>
#include <utility>

#include "OutcomeObjects.h"
#include "QTavrinOS/OutcomeScan.h"
#include "QTavrinOS/ResultParsers.h"

namespace tavrin_binding {

namespace {

using QTavrinOS::OutcomeKind;

/// The value objects of one dict, made in order.
template <OutcomeKind kind> class ValueObjects {
public:
    template <typename Pairs> py::object operator()(const Pairs& pairs, std::size_t i)
    {
        if constexpr (kind == OutcomeKind::probability) {
            return m_floats(pairs.probability(i));
        } else {
            return checked(PyLong_FromSize_t(pairs.count(i)));
        }
    }

private:
    SharedFloats m_floats;
};

template <typename Pairs> bool keys_ascend(const Pairs& pairs)
{
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        if (pairs.key(i) < pairs.key(i - 1)) {
            return false;
        }
    }
    return true;
}

/// Positions of the pairs with keys in ascending byte order, equal keys in
/// text order; empty when the keys ascend already (the text's order is it).
template <typename Pairs> std::vector<std::size_t> ascending_positions(const Pairs& pairs)
{
    std::vector<std::size_t> positions;
    if (!keys_ascend(pairs)) {
        positions.resize(pairs.size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::stable_sort(positions.begin(), positions.end(),
                         [&pairs](std::size_t a, std::size_t b) { return pairs.key(a) < pairs.key(b); });
    }
    return positions;
}

/// The dict that a std::map of the pairs would become: keys in ascending byte
/// order (the order a dict then iterates in), the first value of a repeated
/// key kept.
template <OutcomeKind kind, typename Pairs> py::object outcome_dict(const Pairs& pairs)
{
    py::object dict = presized_dict(pairs.size());
    const std::vector<std::size_t> positions = ascending_positions(pairs);
    ValueObjects<kind> values;
    std::string_view last_key;
    for (std::size_t n = 0; n < pairs.size(); ++n) {
        const std::size_t i = positions.empty() ? n : positions[n];
        const std::string_view key = pairs.key(i);
        if (n > 0 && key == last_key) {
            continue;
        }
        last_key = key;
        set_item(dict, key_text(key), values(pairs, i));
    }
    return dict;
}

/// Appends one dict per text to `dicts`.
template <OutcomeKind kind> QTavrinOS::OnPairs appending_dicts(py::list& dicts)
{
    return [&dicts](const QTavrinOS::OutcomePairs& pairs) { dicts.append(outcome_dict<kind>(pairs)); };
}

/// One dict per text, each text scanned when it has the common shape and
/// otherwise read by the strict list reader, with that reader's refusals and
/// errors; the list ends before the first text it refuses.
template <OutcomeKind kind> py::object outcome_dicts(const std::vector<std::string_view>& texts)
{
    py::list dicts;
    QTavrinOS::ScannedOutcomes scanned;
    for (const std::string_view text : texts) {
        if (QTavrinOS::scan_outcomes(text, kind, scanned, true)) {
            dicts.append(outcome_dict<kind>(scanned));
        } else if (!QTavrinOS::read_strict_result_texts({std::string(text)}, kind, appending_dicts<kind>(dicts))) {
            break;
        }
    }
    return std::move(dicts);
}

} // namespace

ProbabilityDict probability_dict(Zorvex3::QTavrinService&, std::string_view result_str)
{
    QTavrinOS::ScannedOutcomes scanned;
    if (QTavrinOS::scan_outcomes(result_str, OutcomeKind::probability, scanned)) {
        return {outcome_dict<OutcomeKind::probability>(scanned)};
    }
    rapidjson::Document document;
    QTavrinOS::OutcomePairs pairs;
    QTavrinOS::read_probability_pairs(result_str, document, pairs);
    return {outcome_dict<OutcomeKind::probability>(pairs)};
}

py::object probability_dict_of(const QTavrinOS::ScannedOutcomes& scanned)
{
    return outcome_dict<OutcomeKind::probability>(scanned);
}

ProbabilityDicts probability_dicts(Zorvex3::QTavrinService&, const std::vector<std::string_view>& result_str)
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

CountDicts count_dicts(Zorvex3::QTavrinService&, const std::vector<std::string_view>& result_str)
{
    return {outcome_dicts<OutcomeKind::count>(result_str)};
}

} // namespace tavrin_binding
