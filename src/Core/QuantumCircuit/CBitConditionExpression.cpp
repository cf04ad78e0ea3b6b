/*
 * Holds a set of classical bit indices used as a condition, with a hash key of the sorted indices
 * so the same bits in any order share one key. An else condition carries no bits and prints as
 * empty text.
 */
#include "Core/QuantumCircuit/CBitConditionExpression.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace Zorvex3 {

CBitConditionExpression::CBitConditionExpression(std::vector<size_t> bits) : m_bits(std::move(bits))
{
    m_key = key_of(m_bits);
}

CBitConditionExpression CBitConditionExpression::else_condition()
{
    CBitConditionExpression condition({});
    condition.m_is_else = true;
    return condition;
}

size_t CBitConditionExpression::key_of(std::vector<size_t> bits)
{
    // The copy is sorted, so {2,0} and {0,2} both hash the text "0,2,". Repeated bits stay in, so
    // {1,1} and {1} get different keys.
    std::sort(bits.begin(), bits.end());
    std::string text;
    for (const auto bit : bits)
        text += std::to_string(bit) + ",";
    return std::hash<std::string>{}(text);
}

std::string CBitConditionExpression::to_string(std::string prefix) const
{
    std::string text;
    if (m_is_else)
        return text;
    for (size_t i = 0; i < m_bits.size(); ++i) {
        if (i > 0)
            text += ',';
        text += prefix + "[" + std::to_string(m_bits[i]) + "]";
    }
    return text;
}

} // namespace Zorvex3
