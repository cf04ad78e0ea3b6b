#pragma once
// A condition over classical bits that selects a branch arm or drives a loop.
#include <cstddef>
#include <string>
#include <vector>

namespace Zorvex3 {

class CBitConditionExpression {
public:
    explicit CBitConditionExpression(std::vector<size_t> bits);

    /// The condition of an else arm: no bits, and the key of the empty set.
    static CBitConditionExpression else_condition();

    /// prefix[b0],prefix[b1],... in the stored order; "" for an else condition.
    std::string to_string(std::string prefix) const;

    const std::vector<size_t>& bits() const { return m_bits; }
    bool is_else() const { return m_is_else; }
    /// Equal for two conditions over the same set of bits, in any order.
    size_t key() const { return m_key; }

    /// Replaces every bit b by image(b) and recomputes the key.
    template <typename Image> void remap_bits(const Image& image)
    {
        for (auto& bit : m_bits)
            bit = image(bit);
        m_key = key_of(m_bits);
    }

private:
    /// The string hash of the bits sorted ascending, each followed by ",".
    static size_t key_of(std::vector<size_t> bits);

    std::vector<size_t> m_bits;
    bool m_is_else = false;
    size_t m_key = 0;
};

} // namespace Zorvex3
