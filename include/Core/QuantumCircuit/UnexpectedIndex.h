#pragma once
// The error of an element that does not hold the kind its reader expects: a
// branch arm or loop body that is not a program, or a layer operation handed
// to the handler of another kind.
#include <variant>

namespace Zorvex3 {

class UnexpectedIndex : public std::bad_variant_access {
public:
    const char* what() const noexcept override { return "Unexpected index"; }
};

/// The alternative T held by a variant element, or UnexpectedIndex.
template <typename T, typename Element> const T& held_alternative(const Element& element)
{
    const auto* held = std::get_if<T>(&element);
    if (held == nullptr)
        throw UnexpectedIndex();
    return *held;
}

/// The program held by an arm or body element, or UnexpectedIndex.
template <typename Program, typename Element> const Program& arm_program(const Element& element)
{
    return held_alternative<Program>(element);
}

} // namespace Zorvex3
