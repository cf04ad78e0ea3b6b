#include "QTavrinOS/ResultReaders/OutcomeScan.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "Utils/DecimalReading.h"

namespace QTavrinOS {

namespace {

/// One comma-separated array, its elements read by `element`.
template <typename Element> bool read_array(JsonCursor& cursor, Element&& element)
{
    if (!cursor.take('[')) {
        return false;
    }
    if (cursor.take(']')) {
        return true;
    }
    do {
        if (!element()) {
            return false;
        }
    } while (cursor.take(','));
    return cursor.take(']');
}

/// Passes over the array of strings or of number literals at the cursor.
bool skip_array(JsonCursor& cursor, bool of_strings)
{
    return read_array(cursor, [&] {
        std::string_view element;
        bool fraction_or_exponent = false;
        return of_strings ? cursor.string(element) : cursor.number(element, fraction_or_exponent);
    });
}

/// Enters a non-empty array.
bool enter_array(JsonCursor& cursor)
{
    return cursor.take('[') && !cursor.take(']');
}

/// The number's value as `kind` (and `strict`) wants it; false for one that
/// the document reading must judge.
bool number_value(std::string_view literal, bool fraction_or_exponent, OutcomeKind kind, bool strict, double& value)
{
    if (kind == OutcomeKind::count) {
        constexpr std::size_t int32_digits = 10;
        if (fraction_or_exponent || literal.front() == '-' || literal.size() > int32_digits) {
            return false;
        }
        long long whole = 0;
        std::from_chars(literal.data(), literal.data() + literal.size(), whole);
        value = static_cast<double>(whole);
        return whole <= std::numeric_limits<std::int32_t>::max();
    }
    if (strict && !fraction_or_exponent) {
        return false;
    }
    // A value beyond the largest double is left to the document reading,
    // which refuses some such literals and reads the others as infinities.
    const auto [end, error] = Utils::read_nearest_double(literal.data(), literal.data() + literal.size(), value);
    return error == std::errc() && end == literal.data() + literal.size();
}

} // namespace

OutcomeScan::OutcomeScan(std::string_view text, OutcomeKind kind, bool strict)
    : m_kind(kind), m_strict(strict), m_keys(text), m_numbers(text)
{
    if (!open(text)) {
        give_up();
    }
}

/// Finds both arrays: the member that comes first is passed over once, so
/// that the two can then be read side by side.
bool OutcomeScan::open(std::string_view text)
{
    JsonCursor cursor(text);
    std::string_view first;
    std::string_view second;
    if (!cursor.take('{') || !cursor.string(first) || !cursor.take(':')) {
        return false;
    }
    const bool keys_first = first == "key";
    if (!keys_first && first != "value") {
        return false;
    }
    (keys_first ? m_keys : m_numbers) = cursor;
    if (!skip_array(cursor, keys_first) || !cursor.take(',') || !cursor.string(second) ||
        second != (keys_first ? "value" : "key") || !cursor.take(':')) {
        return false;
    }
    (keys_first ? m_numbers : m_keys) = cursor;
    m_numbers_last = keys_first;
    return enter_array(m_keys) && enter_array(m_numbers);
}

bool OutcomeScan::next(std::string_view& key, double& number)
{
    if (m_state != State::reading || !another_pair()) {
        return false;
    }
    if (!m_keys.string(key) || !read_number(number)) {
        return give_up();
    }
    return true;
}

bool OutcomeScan::read_number(double& number)
{
    std::string_view literal;
    bool fraction_or_exponent = false;
    return m_numbers.number(literal, fraction_or_exponent) &&
           number_value(literal, fraction_or_exponent, m_kind, m_strict, number);
}

bool OutcomeScan::another_pair()
{
    if (m_first) {
        m_first = false; // both arrays were entered holding an element
        return true;
    }
    const bool more_keys = m_keys.take(',');
    const bool more_numbers = m_numbers.take(',');
    if (more_keys && more_numbers) {
        return true;
    }
    if (more_keys || more_numbers || !m_keys.take(']') || !m_numbers.take(']')) {
        return give_up(); // as many values as keys, or the text is not taken
    }
    JsonCursor& last = m_numbers_last ? m_numbers : m_keys;
    if (!last.take('}')) {
        return give_up();
    }
    last.skip_blanks();
    if (!last.at_end()) {
        return give_up();
    }
    m_state = State::complete;
    return false;
}

bool OutcomeScan::give_up()
{
    m_state = State::given_up;
    return false;
}

bool scan_outcomes(std::string_view text, OutcomeKind kind, ScannedOutcomes& outcomes, bool strict)
{
    outcomes.keys.clear();
    outcomes.numbers.clear();
    OutcomeScan scan(text, kind, strict);
    std::string_view key;
    double number = 0.0;
    while (scan.next(key, number)) {
        outcomes.keys.push_back(key);
        outcomes.numbers.push_back(number);
    }
    return scan.complete();
}

} // namespace QTavrinOS
