/*
 * Reads a result text of the shape {"key":[...],"value":[...]} in one pass with a cursor, without
 * building a JSON document. scan_outcomes walks the object's members and accepts only "key" and
 * "value", each once. read_array drives the element readers: read_keys keeps string views into the
 * text, and read_numbers converts each literal through number_value by outcome kind. Any step the
 * cursor cannot take makes the whole scan return false.
 */
#include "QTavrinOS/OutcomeScan.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace QTavrinOS {

namespace {

/// A cursor over the text; every step that meets something it does not take
/// fails, and the scan gives the text up.
class Cursor {
public:
    explicit Cursor(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_at == m_text.size(); }

    // Skips only the four whitespace characters JSON allows: space, newline, carriage return and
    // tab.
    void skip_blanks()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' || m_text[m_at] == '\t')) {
            ++m_at;
        }
    }

    /// Takes `c` after blanks.
    bool take(char c)
    {
        skip_blanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    /// A string without escapes or control characters, after blanks.
    bool string(std::string_view& out)
    {
        if (!take('"')) {
            return false;
        }
        const std::size_t begin = m_at;
        for (; m_at < m_text.size(); ++m_at) {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                out = m_text.substr(begin, m_at - begin);
                ++m_at;
                return true;
            }
            // A backslash or a control byte fails the scan rather than being decoded, so a key
            // with escapes goes to the document reading. Bytes from 0x80 up pass unchecked.
            if (c == '\\' || c < 0x20) {
                return false;
            }
        }
        // A string with no closing quote also fails.
        return false;
    }

    /// A number literal of JSON's grammar, after blanks; `fraction_or_exponent`
    /// tells whether it has either.
    bool number(std::string_view& out, bool& fraction_or_exponent)
    {
        skip_blanks();
        const std::size_t begin = m_at;
        take_if('-');
        // A leading zero stands alone. For "012" only "0" is taken, then read_array finds '1'
        // where it wants ',' or ']' and fails.
        if (take_if('0')) {
        } else if (!take_digits()) {
            return false;
        }
        const bool fraction = take_if('.');
        if (fraction && !take_digits()) {
            return false;
        }
        const bool exponent = take_if('e') || take_if('E');
        if (exponent) {
            // The exponent sign is optional, with at most one '+' or '-'.
            if (!take_if('+')) {
                take_if('-');
            }
            if (!take_digits()) {
                return false;
            }
        }
        fraction_or_exponent = fraction || exponent;
        out = m_text.substr(begin, m_at - begin);
        return true;
    }

private:
    bool take_if(char c)
    {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool take_digits()
    {
        const std::size_t begin = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            ++m_at;
        }
        return m_at > begin;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

/// One comma-separated array, its elements read by `element`.
template <typename Element> bool read_array(Cursor& cursor, Element&& element)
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

bool read_keys(Cursor& cursor, std::vector<std::string_view>& keys)
{
    return read_array(cursor, [&] {
        std::string_view key;
        if (!cursor.string(key)) {
            return false;
        }
        keys.push_back(key);
        return true;
    });
}

/// The number's value as `kind` (and `strict`) wants it; false for one that
/// the document reading must judge.
bool number_value(std::string_view literal, bool fraction_or_exponent, OutcomeKind kind, bool strict, double& value)
{
    if (kind == OutcomeKind::count) {
        constexpr std::size_t int32_digits = 10;
        // A count must be an unsigned integer literal of at most 10 digits, so from_chars cannot
        // overflow a long long. "2147483648" has 10 digits but is above the int32 maximum, so it
        // is refused. "-0" and "3.0" are refused too.
        if (fraction_or_exponent || literal.front() == '-' || literal.size() > int32_digits) {
            return false;
        }
        long long whole = 0;
        std::from_chars(literal.data(), literal.data() + literal.size(), whole);
        value = static_cast<double>(whole);
        return whole <= std::numeric_limits<std::int32_t>::max();
    }
    // A strict probability needs a fraction or an exponent: "1" is refused, while "1.0" and "1e0"
    // are taken.
    if (strict && !fraction_or_exponent) {
        return false;
    }
    // Correctly rounded, as the interpreter's own reading; a value beyond a
    // double's range (or below its smallest) is left to the document reading.
    const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
    return error == std::errc() && end == literal.data() + literal.size() && std::isfinite(value);
}

bool read_numbers(Cursor& cursor, OutcomeKind kind, bool strict, std::vector<double>& numbers)
{
    return read_array(cursor, [&] {
        std::string_view literal;
        bool fraction_or_exponent = false;
        double value = 0.0;
        if (!cursor.number(literal, fraction_or_exponent) ||
            !number_value(literal, fraction_or_exponent, kind, strict, value)) {
            return false;
        }
        numbers.push_back(value);
        return true;
    });
}

} // namespace

bool scan_outcomes(std::string_view text, OutcomeKind kind, ScannedOutcomes& outcomes, bool strict)
{
    // Both lists are cleared first, so nothing from an earlier call is left in them.
    outcomes.keys.clear();
    outcomes.numbers.clear();
    Cursor cursor(text);
    bool have_keys = false;
    bool have_numbers = false;
    if (!cursor.take('{')) {
        return false;
    }
    do {
        std::string_view name;
        if (!cursor.string(name) || !cursor.take(':')) {
            return false;
        }
        // A second "key" or "value" member, or any other name, fails the scan, so duplicate
        // members are never merged.
        if (name == "key" && !have_keys) {
            have_keys = read_keys(cursor, outcomes.keys);
            if (!have_keys) {
                return false;
            }
        } else if (name == "value" && !have_numbers) {
            have_numbers = read_numbers(cursor, kind, strict, outcomes.numbers);
            if (!have_numbers) {
                return false;
            }
        } else {
            return false;
        }
    } while (cursor.take(','));
    if (!cursor.take('}')) {
        return false;
    }
    cursor.skip_blanks();
    // Trailing non-blank text, a missing member, an empty key list or unequal lengths all refuse
    // the text. For example, two keys and three values give false.
    return cursor.at_end() && have_keys && have_numbers && !outcomes.keys.empty() &&
           outcomes.keys.size() == outcomes.numbers.size();
}

} // namespace QTavrinOS
