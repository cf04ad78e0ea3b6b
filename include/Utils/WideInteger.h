#pragma once
// A 128-bit unsigned integer for basis-state indices of wide registers.
// A plain value type over the compiler's unsigned 128-bit integer.
#include <cstdint>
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
    native_type m_value = 0;
};

} // namespace wide_integer::generic_template

namespace Zorvex3 {
using uint128_t = wide_integer::generic_template::uintwide_t<128, unsigned int>;
}
