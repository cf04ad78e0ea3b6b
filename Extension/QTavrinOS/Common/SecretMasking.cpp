#include "QTavrinOS/Common/SecretMasking.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>
#include <string>

namespace QTavrinOS {

namespace {

/// Names of credential-shaped fields, as the service and its peers spell them.
constexpr std::array<const char*, 6> secret_names = {"token", "password", "api_key", "apikey", "apiKey", "secret"};
constexpr const char* mask = "\"***\"";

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
    std::size_t i = 0;
    while (i < text.size()) {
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
    for (std::size_t open = text.find(quote); open != std::string::npos; open = text.find(quote, open + 1)) {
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
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_name_char(text[i]) || (i > 0 && is_name_char(text[i - 1]))) {
            masked.push_back(text[i++]);
            continue;
        }
        std::size_t name_end = i;
        while (name_end < text.size() && is_name_char(text[name_end])) {
            ++name_end;
        }
        std::size_t separator = name_end;
        while (separator < text.size() && (text[separator] == ' ' || text[separator] == '\t')) {
            ++separator;
        }
        std::size_t value = separator + 1;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) {
            ++value;
        }
        const std::size_t value_end = bare_value_end(text, value);
        if (separator < text.size() && (text[separator] == '=' || text[separator] == ':') && value_end > value &&
            is_secret_name(text, i, name_end)) {
            masked.append(text, i, value - i);
            masked.append("***");
            i = value_end;
        } else {
            masked.append(text, i, name_end - i);
            i = name_end;
        }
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

/// The value as it stands inside a JSON string: quotes, backslashes and
/// control characters escaped.
std::string json_escaped(const std::string& value)
{
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (byte < 0x20) {
            escaped += "\\u00";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

void replace_every(std::string& text, const std::string& value)
{
    static const std::string replacement = "***";
    for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + replacement.size())) {
        text.replace(at, value.size(), replacement);
    }
}

/// Replaces every held value, the longest first so that a secret that holds
/// another is masked whole.
std::string mask_held_values(std::string text)
{
    SecretValues& held = held_values();
    std::lock_guard<std::mutex> lock(held.mutex);
    if (held.values.empty()) {
        return text;
    }
    std::vector<std::string> values = held.values;
    std::sort(values.begin(), values.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& value : values) {
        replace_every(text, value);
        const std::string escaped = json_escaped(value);
        if (escaped != value) {
            replace_every(text, escaped);
        }
    }
    return text;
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
