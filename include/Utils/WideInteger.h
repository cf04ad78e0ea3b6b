#pragma once
// A 128-bit unsigned integer for basis-state indices of wide registers.
// A plain value type over the compiler's unsigned 128-bit integer.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace wide_integer::generic_template {

template <unsigned Bits, typename Limb> class uintwide_t {
    static_assert(Bits == 128, "only the 128-bit form is provided");

public:
    using native_type = unsigned __int128;

    constexpr uintwide_t() = default;
    // Signed values are sign-extended to the full width, as a two's complement would be.
    template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer>>>
    constexpr uintwide_t(Integer value)
        : m_value(static_cast<native_type>(
              static_cast<std::conditional_t<std::is_signed_v<Integer>, __int128, native_type>>(value)))
    {
    }

    static constexpr uintwide_t from_native(native_type value)
    {
        uintwide_t result;
        result.m_value = value;
        return result;
    }
    constexpr native_type native() const { return m_value; }

    /// Reads a number written as text: an optional '+', then "0x" or "0X" and
    /// hexadecimal digits, "0" and octal digits (a '0' followed by 0 to 7), or
    /// else decimal digits; an apostrophe between digits is skipped and the
    /// value wraps modulo 2^128. An empty text, "+" and "0x" read as 0. Any
    /// other character (a minus sign, a blank, a digit outside the base) ends
    /// the reading with false and leaves every bit set.
    constexpr bool rd_string(std::string_view text)
    {
        std::size_t at = 0;
        if (at < text.size() && text[at] == '+')
            ++at;
        unsigned base = 10;
        if (text.size() - at >= 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (text.size() - at >= 2 && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '7') {
            base = 8;
            at += 1;
        }
        m_value = 0;
        for (; at < text.size(); ++at) {
            if (text[at] == '\'')
                continue;
            const unsigned digit = digit_value(text[at]);
            if (digit >= base) {
                m_value = ~native_type(0);
                return false;
            }
            m_value = m_value * base + digit;
        }
        return true;
    }

    /// Keeps the low 64 bits.
    explicit constexpr operator std::uint64_t() const { return static_cast<std::uint64_t>(m_value); }

    friend constexpr uintwide_t operator>>(const uintwide_t& value, int places)
    {
        return from_native(places >= static_cast<int>(Bits) ? 0 : value.m_value >> places);
    }
    friend constexpr uintwide_t operator<<(const uintwide_t& value, int places)
    {
        return from_native(places >= static_cast<int>(Bits) ? 0 : value.m_value << places);
    }
    friend constexpr uintwide_t operator&(const uintwide_t& a, const uintwide_t& b)
    {
        return from_native(a.m_value & b.m_value);
    }
    friend constexpr uintwide_t operator|(const uintwide_t& a, const uintwide_t& b)
    {
        return from_native(a.m_value | b.m_value);
    }
    friend constexpr uintwide_t operator^(const uintwide_t& a, const uintwide_t& b)
    {
        return from_native(a.m_value ^ b.m_value);
    }
    friend constexpr uintwide_t operator+(const uintwide_t& a, const uintwide_t& b)
    {
        return from_native(a.m_value + b.m_value);
    }
    friend constexpr uintwide_t operator-(const uintwide_t& a, const uintwide_t& b)
    {
        return from_native(a.m_value - b.m_value);
    }
    friend constexpr bool operator==(const uintwide_t& a, const uintwide_t& b) { return a.m_value == b.m_value; }
    friend constexpr bool operator!=(const uintwide_t& a, const uintwide_t& b) { return a.m_value != b.m_value; }
    friend constexpr bool operator<(const uintwide_t& a, const uintwide_t& b) { return a.m_value < b.m_value; }

private:
    /// The value of a digit character of bases up to 16; 99 for any other character.
    static constexpr unsigned digit_value(char c)
    {
        if (c >= '0' && c <= '9')
            return static_cast<unsigned>(c - '0');
        if (c >= 'a' && c <= 'f')
            return static_cast<unsigned>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return static_cast<unsigned>(c - 'A' + 10);
        return 99;
    }

    native_type m_value = 0;
};

} // namespace wide_integer::generic_template

namespace Zorvex3 {
using uint128_t = wide_integer::generic_template::uintwide_t<128, unsigned int>;
}
