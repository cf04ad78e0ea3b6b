#include "OutcomeDicts.h"

#include <Python.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "OutcomeObjects.h"
#include "QTavrinOS/ResultReaders/OutcomeScan.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "QTavrinOS/Transport/LargeReplyMemory.h"

namespace tavrin_binding {

namespace {

using QTavrinOS::OutcomeKind;

/// The number a dict of `kind` maps its keys to.
template <OutcomeKind kind> using Number = std::conditional_t<kind == OutcomeKind::probability, double, std::size_t>;

template <OutcomeKind kind, typename Pairs> Number<kind> number(const Pairs& pairs, std::size_t i)
{
    if constexpr (kind == OutcomeKind::probability) {
        return pairs.probability(i);
    } else {
        return pairs.count(i);
    }
}

/// The dict that a std::map of the pairs would become, filled from pairs
/// given in ascending byte order of their keys (the order a dict then
/// iterates in): a repeated key keeps its first value.
template <OutcomeKind kind> class AscendingDict {
public:
    /// False, and nothing added, for a key below the one before it.
    bool add(std::string_view key, Number<kind> value)
    {
        if (m_added) {
            if (key < m_last_key) {
                return false;
            }
            if (key == m_last_key) {
                return true;
            }
        }
        m_dict.add(key, m_values(value));
        m_last_key = key;
        m_added = true;
        return true;
    }

    py::object take() { return m_dict.take(); }

private:
    OutcomeDict m_dict;
    SharedNumbers<Number<kind>> m_values;
    std::string_view m_last_key;
    bool m_added = false;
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

/// The dict of pairs read in full beforehand, in any order.
template <OutcomeKind kind, typename Pairs> py::object pairs_dict(const Pairs& pairs)
{
    const std::vector<std::size_t> positions = ascending_positions(pairs);
    AscendingDict<kind> dict;
    for (std::size_t n = 0; n < pairs.size(); ++n) {
        const std::size_t i = positions.empty() ? n : positions[n];
        dict.add(pairs.key(i), number<kind>(pairs, i));
    }
    return dict.take();
}

/// The dict of a text the scan takes whole, with keys out of order.
template <OutcomeKind kind> std::optional<py::object> unordered_scanned_dict(std::string_view text, bool strict)
{
    QTavrinOS::ScannedOutcomes scanned;
    if (!QTavrinOS::scan_outcomes(text, kind, scanned, strict)) {
        return std::nullopt;
    }
    return pairs_dict<kind>(scanned);
}

/// The dict of a text of the common shape, none for any other text. The
/// service sends its keys in ascending order: the dict is then filled while
/// the text is read, and nothing but its objects is made.
template <OutcomeKind kind> std::optional<py::object> scanned_dict(std::string_view text, bool strict)
{
    QTavrinOS::OutcomeScan scan(text, kind, strict);
    AscendingDict<kind> dict;
    std::string_view key;
    double value = 0.0;
    while (scan.next(key, value)) {
        if (!dict.add(key, static_cast<Number<kind>>(value))) {
            return unordered_scanned_dict<kind>(text, strict);
        }
    }
    if (!scan.complete()) {
        return std::nullopt;
    }
    return dict.take();
}

/// Appends one dict per text to `dicts`.
template <OutcomeKind kind> QTavrinOS::OnPairs appending_dicts(py::list& dicts)
{
    return [&dicts](const QTavrinOS::OutcomePairs& pairs) { dicts.append(pairs_dict<kind>(pairs)); };
}

/// One dict per text, each text scanned when it has the common shape and
/// otherwise read by the strict list reader, with that reader's refusals and
/// errors; the list ends before the first text it refuses.
template <OutcomeKind kind> py::object outcome_dicts(const std::vector<std::string_view>& texts)
{
    py::list dicts;
    for (const std::string_view text : texts) {
        if (std::optional<py::object> dict = scanned_dict<kind>(text, true)) {
            dicts.append(*dict);
        } else if (!QTavrinOS::read_strict_result_texts({std::string(text)}, kind, appending_dicts<kind>(dicts))) {
            break;
        }
    }
    return std::move(dicts);
}

} // namespace

ProbabilityDict probability_dict(Zorvex3::QTavrinService&, std::string_view result_str)
{
    if (std::optional<py::object> dict = scanned_dict<OutcomeKind::probability>(result_str, false)) {
        return {std::move(*dict)};
    }
    rapidjson::Document document;
    QTavrinOS::OutcomePairs pairs;
    QTavrinOS::read_probability_pairs(result_str, document, pairs);
    return {pairs_dict<OutcomeKind::probability>(pairs)};
}

ProbabilityDicts probability_dicts(Zorvex3::QTavrinService&, const std::vector<std::string_view>& result_str)
{
    return {outcome_dicts<OutcomeKind::probability>(result_str)};
}

CountDicts count_dicts(Zorvex3::QTavrinService&, const std::vector<std::string_view>& result_str)
{
    return {outcome_dicts<OutcomeKind::count>(result_str)};
}

ProbabilityDicts result_message_dicts(Zorvex3::QTavrinService&, std::string_view json_str)
{
    // Read in a copy of its own, its strings decoded in place: a document
    // would gather each result text aside and then copy it again, twice the
    // memory of the message touched fresh before the first dict is made.
    std::string message;
    QTavrinOS::reserve_reply_memory(message, json_str.size());
    message.assign(json_str);
    JsonMsg::JsonParser reply;
    reply.load_json_in_place(message.data());
    py::list dicts;
    QTavrinOS::read_probability_result_vec(
        reply, appending_dicts<OutcomeKind::probability>(dicts), [&dicts](std::string_view text) {
            std::optional<py::object> dict = scanned_dict<OutcomeKind::probability>(text, false);
            if (dict) {
                dicts.append(*dict);
            }
            return dict.has_value();
        });
    return {std::move(dicts)};
}

py::object probability_dict_of(const QTavrinOS::ScannedOutcomes& scanned)
{
    return pairs_dict<OutcomeKind::probability>(scanned);
}

py::object count_dict_of(const QTavrinOS::ScannedOutcomes& scanned)
{
    return pairs_dict<OutcomeKind::count>(scanned);
}

} // namespace tavrin_binding
