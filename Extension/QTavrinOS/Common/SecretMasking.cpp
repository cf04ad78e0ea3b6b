#include "QTavrinOS/Common/SecretMasking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "QTavrinOS/Common/Interruption.h"

namespace QTavrinOS {

namespace {

/// Names of credential-shaped fields, as the service and its peers spell them.
constexpr std::array<const char*, 6> secret_names = {"token", "password", "api_key", "apikey", "apiKey", "secret"};
constexpr const char* mask = "\"***\"";

/// A held value shorter than this cannot be told from an ordinary word (a
/// one-letter token would take every "a" out of "Task failed"): it is masked
/// only where it stands as a whole value.
constexpr std::size_t short_secret_length = 8;

/// Every pass over a text asks the interrupt check once per this many bytes:
/// a server's text may be as long as a reply.
constexpr std::size_t interrupt_check_stride = std::size_t{1} << 16;

class InterruptPacer {
public:
    void at(std::size_t i)
    {
        if (i >= m_next) {
            throw_if_interrupted();
            m_next = i + interrupt_check_stride;
        }
    }

private:
    std::size_t m_next = interrupt_check_stride;
};

bool is_secret_name(const std::string& text, std::size_t begin, std::size_t end)
{
    for (const char* name : secret_names) {
        if (text.compare(begin, end - begin, name) == 0) {
            return true;
        }
    }
    return false;
}

bool is_name_char(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// Index just past the string that opens at `open` (a '"'); the text's end
/// when the string is not closed.
std::size_t string_end(const std::string& text, std::size_t open)
{
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

std::size_t skip_blanks(const std::string& text, std::size_t i)
{
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

/// Index just past the value that starts at `i`: a string, a bracketed
/// object or array (strings inside it skipped), or a bare scalar.
std::size_t value_end(const std::string& text, std::size_t i)
{
    if (i >= text.size()) {
        return i;
    }
    if (text[i] == '"') {
        return string_end(text, i);
    }
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = string_end(text, i);
                continue;
            }
            depth += (c == '{' || c == '[') ? 1 : (c == '}' || c == ']') ? -1 : 0;
            ++i;
            if (depth == 0) {
                break;
            }
        }
        return i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           !std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

/// Masks members written directly in the text.
std::string mask_plain_members(const std::string& text)
{
    std::string masked;
    masked.reserve(text.size());
    InterruptPacer pacer;
    std::size_t i = 0;
    while (i < text.size()) {
        pacer.at(i);
        if (text[i] != '"') {
            masked.push_back(text[i++]);
            continue;
        }
        const std::size_t end = string_end(text, i);
        masked.append(text, i, end - i);
        const std::size_t colon = skip_blanks(text, end);
        if (end - i >= 2 && colon < text.size() && text[colon] == ':' && is_secret_name(text, i + 1, end - 1)) {
            const std::size_t value = skip_blanks(text, colon + 1);
            masked.append(text, end, value - end);
            masked.append(mask);
            i = value_end(text, value);
        } else {
            i = end;
        }
    }
    return masked;
}

/// Masks string members of JSON texts nested as escaped strings, such as a
/// request body quoted inside a reply: \"token\":\"...\".
std::string mask_nested_members(const std::string& text)
{
    static const std::string quote = "\\\"";
    std::string masked;
    std::size_t copied = 0;
    InterruptPacer pacer;
    for (std::size_t open = text.find(quote); open != std::string::npos; open = text.find(quote, open + 1)) {
        pacer.at(open);
        const std::size_t name_begin = open + quote.size();
        const std::size_t name_end = text.find(quote, name_begin);
        if (name_end == std::string::npos) {
            break;
        }
        if (!is_secret_name(text, name_begin, name_end) || name_end == name_begin) {
            continue;
        }
        std::size_t i = skip_blanks(text, name_end + quote.size());
        if (i >= text.size() || text[i] != ':') {
            continue;
        }
        i = skip_blanks(text, i + 1);
        if (text.compare(i, quote.size(), quote) != 0) {
            continue;
        }
        const std::size_t value_begin = i + quote.size();
        const std::size_t value_close = text.find(quote, value_begin);
        const std::size_t after = value_close == std::string::npos ? text.size() : value_close + quote.size();
        masked.append(text, copied, i - copied);
        masked.append("\\\"***\\\"");
        copied = after;
        open = after - 1;
    }
    masked.append(text, copied, std::string::npos);
    return masked;
}

/// Index just past a bare field value starting at `i`: a quoted text, or the
/// run up to a blank or a delimiter.
std::size_t bare_value_end(const std::string& text, std::size_t i)
{
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const std::size_t close = text.find(text[i], i + 1);
        return close == std::string::npos ? text.size() : close + 1;
    }
    static const std::string delimiters = ",;&)}]\"'";
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           delimiters.find(text[i]) == std::string::npos) {
        ++i;
    }
    return i;
}

/// Masks credential-shaped fields written outside JSON, as servers put them
/// in free text: "token=abc", "password: abc", "api_key = 'abc'".
std::string mask_bare_fields(const std::string& text)
{
    std::string masked;
    masked.reserve(text.size());
    InterruptPacer pacer;
    std::size_t i = 0;
    while (i < text.size()) {
        pacer.at(i);
        if (!is_name_char(text[i]) || (i > 0 && is_name_char(text[i - 1]))) {
            masked.push_back(text[i++]);
            continue;
        }
        std::size_t name_end = i;
        while (name_end < text.size() && is_name_char(text[name_end])) {
            ++name_end;
        }
        // The name first: the value of any other name ("a:a:a:...") is never scanned.
        if (!is_secret_name(text, i, name_end)) {
            masked.append(text, i, name_end - i);
            i = name_end;
            continue;
        }
        std::size_t separator = name_end;
        while (separator < text.size() && (text[separator] == ' ' || text[separator] == '\t')) {
            ++separator;
        }
        // Nor is a value scanned unless a separator stands before it: the
        // scan that found no field would run again from the next name.
        if (separator < text.size() && (text[separator] == '=' || text[separator] == ':')) {
            std::size_t value = separator + 1;
            while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
                ++value;
            }
            const std::size_t value_end = bare_value_end(text, value);
            if (value_end > value) {
                masked.append(text, i, value - i);
                masked.append("***");
                i = value_end;
                continue;
            }
        }
        masked.append(text, i, name_end - i);
        i = name_end;
    }
    return masked;
}

/// The secret values held in the process, one entry per holder's hold.
struct SecretValues {
    std::mutex mutex;
    std::vector<std::string> values;
};

SecretValues& held_values()
{
    static SecretValues held;
    return held;
}

/// A range [begin, end) of the text to mask.
struct Span {
    std::size_t begin;
    std::size_t end;
};

/// The code unit of the \uXXXX escape at `at`, or -1.
long unicode_escape(const std::string& text, std::size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') {
        return -1;
    }
    // An unsigned reading takes neither a sign nor a prefix: four hex digits or nothing.
    const char* const digits = text.data() + at + 2;
    unsigned unit = 0;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    return error == std::errc() && end == digits + 4 ? static_cast<long>(unit) : -1;
}

/// UTF-8 of a code point; a lone surrogate takes three bytes, as the JSON
/// reader writes it.
void append_utf8(std::string& out, std::uint32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

/// Decodes the JSON escape at `at` (a backslash) onto `out`; the escape's
/// length in the text, or 0 when no escape stands there.
std::size_t decode_escape(const std::string& text, std::size_t at, std::string& out)
{
    if (at + 1 >= text.size()) {
        return 0;
    }
    static const std::string escaped = "\"\\/bfnrt";
    static const std::string plain = "\"\\/\b\f\n\r\t";
    const std::size_t simple = escaped.find(text[at + 1]);
    if (simple != std::string::npos) {
        out += plain[simple];
        return 2;
    }
    const long unit = unicode_escape(text, at);
    if (unit < 0) {
        return 0;
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
        const long low = unicode_escape(text, at + 6);
        if (low >= 0xDC00 && low < 0xE000) {
            append_utf8(out, static_cast<std::uint32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            return 12;
        }
    }
    append_utf8(out, static_cast<std::uint32_t>(unit));
    return 6;
}

/// The text with every JSON escape decoded, wherever it stands, and a map
/// back from ranges of the decoded bytes to ranges of the text.
class DecodedText {
public:
    explicit DecodedText(const std::string& text)
    {
        m_bytes.reserve(text.size());
        InterruptPacer pacer;
        for (std::size_t i = 0; i < text.size();) {
            pacer.at(i);
            if (text[i] == '\\') {
                const std::size_t decoded_at = m_bytes.size();
                const std::size_t length = decode_escape(text, i, m_bytes);
                if (length > 0) {
                    m_escapes.push_back({decoded_at, i, m_bytes.size() - decoded_at, length});
                    i += length;
                    continue;
                }
            }
            m_bytes += text[i++];
        }
    }

    const std::string& bytes() const { return m_bytes; }

    /// The range of the text that the decoded bytes [begin, end) come from,
    /// whole escapes included.
    Span in_text(std::size_t begin, std::size_t end) const
    {
        return {text_position(begin, false), text_position(end - 1, true)};
    }

private:
    struct Escape {
        std::size_t decoded_at, text_at, decoded_length, text_length;
    };

    /// Where decoded byte `i` starts in the text, or (`past`) where it ends.
    std::size_t text_position(std::size_t i, bool past) const
    {
        const auto after = std::upper_bound(m_escapes.begin(), m_escapes.end(), i,
                                            [](std::size_t at, const Escape& e) { return at < e.decoded_at; });
        if (after == m_escapes.begin()) {
            return i + (past ? 1 : 0);
        }
        const Escape& e = *(after - 1);
        if (i < e.decoded_at + e.decoded_length) {
            return past ? e.text_at + e.text_length : e.text_at;
        }
        return e.text_at + e.text_length + (i - e.decoded_at - e.decoded_length) + (past ? 1 : 0);
    }

    std::string m_bytes;
    std::vector<Escape> m_escapes;
};

/// Finds every occurrence of one value in a text fed byte by byte, in time
/// linear in the text whatever the value repeats of itself.
class ValueMatcher {
public:
    explicit ValueMatcher(const std::string& value) : m_value(value), m_fallback(value.size(), 0)
    {
        for (std::size_t i = 1, k = 0; i < value.size(); ++i) {
            while (k > 0 && value[i] != value[k]) {
                k = m_fallback[k - 1];
            }
            if (value[i] == value[k]) {
                ++k;
            }
            m_fallback[i] = k;
        }
    }

    /// True when the value ends with byte `c`.
    bool feed(char c)
    {
        while (m_matched > 0 && m_value[m_matched] != c) {
            m_matched = m_fallback[m_matched - 1];
        }
        if (m_value[m_matched] == c) {
            ++m_matched;
        }
        if (m_matched < m_value.size()) {
            return false;
        }
        m_matched = m_fallback[m_matched - 1];
        return true;
    }

    std::size_t size() const { return m_value.size(); }
    void restart() { m_matched = 0; }

private:
    std::string m_value;
    std::vector<std::size_t> m_fallback;
    std::size_t m_matched = 0;
};

/// Ranges where one of the values stands in `view`: the text itself, or its
/// decoded bytes when `decoded` is given, mapped back to the text.
void find_values(const std::string& view, const DecodedText* decoded, std::vector<ValueMatcher>& matchers,
                 std::vector<Span>& spans)
{
    if (matchers.empty()) {
        return;
    }
    InterruptPacer pacer;
    for (ValueMatcher& matcher : matchers) {
        matcher.restart();
    }
    for (std::size_t i = 0; i < view.size(); ++i) {
        pacer.at(i);
        for (ValueMatcher& matcher : matchers) {
            if (matcher.feed(view[i])) {
                const std::size_t begin = i + 1 - matcher.size();
                spans.push_back(decoded ? decoded->in_text(begin, i + 1) : Span{begin, i + 1});
            }
        }
    }
}

/// The contents of the JSON strings of the text that are, decoded, one of the
/// short values.
void find_whole_strings(const std::string& text, const std::vector<std::string>& values, std::vector<Span>& spans)
{
    if (values.empty()) {
        return;
    }
    // Six characters of text at most per byte of a value (\u00XX).
    const std::size_t longest = 6 * (short_secret_length - 1);
    InterruptPacer pacer;
    std::size_t open = text.find('"');
    while (open != std::string::npos) {
        pacer.at(open);
        std::size_t close = open + 1;
        while (close < text.size() && text[close] != '"') {
            close += text[close] == '\\' ? 2 : 1;
        }
        if (close >= text.size()) {
            return;
        }
        const std::size_t length = close - open - 1;
        if (length > 0 && length <= longest &&
            std::find(values.begin(), values.end(), DecodedText(text.substr(open + 1, length)).bytes()) !=
                values.end()) {
            spans.push_back({open + 1, close});
        }
        open = text.find('"', close + 1);
    }
}

/// The text with each group of overlapping spans replaced by "***".
std::string replace_spans(const std::string& text, std::vector<Span>& spans)
{
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin != b.begin ? a.begin < b.begin : a.end > b.end; });
    std::string masked;
    masked.reserve(text.size());
    std::size_t copied = 0;
    for (std::size_t i = 0; i < spans.size();) {
        std::size_t end = spans[i].end;
        masked.append(text, copied, spans[i].begin - copied);
        // Spans that overlap are one secret's text; spans that only touch are two.
        for (++i; i < spans.size() && spans[i].begin < end; ++i) {
            end = std::max(end, spans[i].end);
        }
        masked.append("***");
        copied = end;
    }
    masked.append(text, copied, std::string::npos);
    return masked;
}

/// Replaces every held value: a long one wherever it stands, as it is or
/// with any of its characters written as a JSON escape; a short one where it
/// is the whole text or the whole of a JSON string.
std::string mask_held_values(const std::string& text)
{
    std::vector<std::string> long_values;
    std::vector<std::string> short_values;
    {
        SecretValues& held = held_values();
        std::lock_guard<std::mutex> lock(held.mutex);
        for (const std::string& value : held.values) {
            (value.size() < short_secret_length ? short_values : long_values).push_back(value);
        }
    }
    if (text.empty() || (long_values.empty() && short_values.empty())) {
        return text;
    }
    std::optional<DecodedText> decoded;
    if (text.find('\\') != std::string::npos) {
        decoded.emplace(text);
    }
    const std::string& plain = decoded ? decoded->bytes() : text;
    if (std::find(short_values.begin(), short_values.end(), text) != short_values.end() ||
        std::find(short_values.begin(), short_values.end(), plain) != short_values.end()) {
        return "***";
    }

    std::vector<Span> spans;
    std::vector<ValueMatcher> matchers(long_values.begin(), long_values.end());
    find_values(text, nullptr, matchers, spans);
    if (decoded) {
        find_values(plain, &*decoded, matchers, spans);
    }
    find_whole_strings(text, short_values, spans);
    return spans.empty() ? text : replace_spans(text, spans);
}

} // namespace

std::string mask_secrets(const std::string& text)
{
    return mask_bare_fields(mask_nested_members(mask_plain_members(mask_held_values(text))));
}

HeldSecrets::~HeldSecrets()
{
    SecretValues& held = held_values();
    std::lock_guard<std::mutex> lock(held.mutex);
    for (const std::string& value : m_values) {
        const auto entry = std::find(held.values.begin(), held.values.end(), value);
        if (entry != held.values.end()) {
            held.values.erase(entry);
        }
    }
}

void HeldSecrets::hold(const std::string& value)
{
    if (value.empty() || std::find(m_values.begin(), m_values.end(), value) != m_values.end()) {
        return;
    }
    SecretValues& held = held_values();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.values.push_back(value);
    m_values.push_back(value);
}

} // namespace QTavrinOS
