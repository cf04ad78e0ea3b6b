#pragma once
// The one-pass reader of a result text of the common shape
// {"key":["00",...],"value":[0.5,...]}, without a parsed document: the keys
// stay views into the text and the values are read as they are met. Readers
// whose results must be fast take it first and fall back to the document
// reading for every text it does not take, so that texts of any other shape
// (escapes in keys, other members, mismatched arrays, faults) keep exactly
// the document reading's results, refusals and errors.
#include <cstddef>
#include <string_view>
#include <vector>

#include "QTavrinOS/ResultParsers.h"

namespace QTavrinOS {

/// The pairs of a scanned text, by position in the text's order.
struct ScannedOutcomes {
    std::vector<std::string_view> keys;
    std::vector<double> numbers; ///< counts are whole and below 2^31, exact as doubles

    std::size_t size() const { return keys.size(); }
    std::string_view key(std::size_t i) const { return keys[i]; }
    double probability(std::size_t i) const { return numbers[i]; }
    std::size_t count(std::size_t i) const { return static_cast<std::size_t>(numbers[i]); }
};

/// Reads `text` when it is an object of exactly the members "key" (strings
/// without escapes) and "value" (numbers), in either order, with as many
/// values as keys, at least one. A probability is any number (`strict`: a
/// literal with a fraction or an exponent, as the strict list readers want);
/// a count is an integer literal from 0 to 2^31 - 1. False, `outcomes` in
/// an unspecified state, for any other text: the caller reads it as before.
bool scan_outcomes(std::string_view text, OutcomeKind kind, ScannedOutcomes& outcomes, bool strict = false);

} // namespace QTavrinOS
