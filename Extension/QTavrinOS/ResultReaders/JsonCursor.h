#pragma once
// A cursor over a JSON text for the one-pass readers: it takes the tokens a
// reader expects, one at a time, and fails on anything else, so that the
// reader can give the text up and leave it to the document reading.
#include <cstddef>
#include <string_view>

namespace QTavrinOS {

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : m_text(text) {}

    bool at_end() const { return m_at == m_text.size(); }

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
        return take_if(c);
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
            if (c == '\\' || c < 0x20) {
                return false;
            }
        }
        return false;
    }

    /// A number literal of JSON's grammar, after blanks; `fraction_or_exponent`
    /// tells whether it has either.
    bool number(std::string_view& out, bool& fraction_or_exponent)
    {
        skip_blanks();
        const std::size_t begin = m_at;
        take_if('-');
        if (!take_if('0') && !take_digits()) {
            return false;
        }
        const bool fraction = take_if('.');
        if (fraction && !take_digits()) {
            return false;
        }
        const bool exponent = take_if('e') || take_if('E');
        if (exponent) {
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

} // namespace QTavrinOS
