#pragma once
// The one-pass reader of a result text of the common shape
// {"key":["00",...],"value":[0.5,...]}, without a parsed document: the keys
// stay views into the text and the values are read as they are met, pair by
// pair, so that a reader can build its result while it reads and keeps
// nothing else. Readers whose results must be fast take it first and fall
// back to the document reading for every text it does not take, so that
// texts of any other shape (escapes in keys, other members, mismatched
// arrays, faults) keep exactly the document reading's results, refusals and
// errors.
#include <cstddef>
#include <string_view>
#include <vector>

#include "QTavrinOS/ResultReaders/JsonCursor.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"

namespace QTavrinOS {

/// Reads the pairs of `text` when it is an object of exactly the members
/// "key" (strings without escapes) and "value" (numbers), in either order,
/// with as many values as keys, at least one. A probability is any number
/// (`strict`: a literal with a fraction or an exponent, as the strict list
/// readers want); a count is an integer literal from 0 to 2^31 - 1, exact as
/// a double.
///
///     OutcomeScan scan(text, kind);
///     while (scan.next(key, number)) { ... }
///     if (!scan.complete()) { /* not the common shape: read the text as before */ }
class OutcomeScan {
public:
    OutcomeScan(std::string_view text, OutcomeKind kind, bool strict = false);

    /// The next pair in the text's order; false after the last pair and at
    /// the first thing the scan does not take.
    bool next(std::string_view& key, double& number);

    /// Once next() has returned false: true when every pair has been read
    /// and the text is of the common shape to its end.
    bool complete() const { return m_state == State::complete; }

private:
    enum class State { reading, complete, given_up };

    bool open(std::string_view text);
    bool read_number(double& number);
    /// Past the element just read: true for another pair, false at the end
    /// (complete or given up).
    bool another_pair();
    bool give_up();

    OutcomeKind m_kind;
    bool m_strict;
    State m_state = State::reading;
    bool m_first = true;
    JsonCursor m_keys;
    JsonCursor m_numbers;
    /// Whether "value" is the second member, after whose array the text must end.
    bool m_numbers_last = true;
};

/// The pairs of a scanned text, by position in the text's order.
struct ScannedOutcomes {
    std::vector<std::string_view> keys;
    std::vector<double> numbers; ///< counts are whole and below 2^31, exact as doubles

    std::size_t size() const { return keys.size(); }
    std::string_view key(std::size_t i) const { return keys[i]; }
    double probability(std::size_t i) const { return numbers[i]; }
    std::size_t count(std::size_t i) const { return static_cast<std::size_t>(numbers[i]); }
};

/// All pairs of a text that OutcomeScan takes; false, `outcomes` in an
/// unspecified state, for any other text.
bool scan_outcomes(std::string_view text, OutcomeKind kind, ScannedOutcomes& outcomes, bool strict = false);

} // namespace QTavrinOS
