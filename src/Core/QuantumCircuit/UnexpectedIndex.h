#pragma once
// The error of a branch arm or loop body that is not a program.
#include <variant>

namespace Zorvex3 {

class UnexpectedIndex : public std::bad_variant_access {
public:
    const char* what() const noexcept override { return "Unexpected index"; }
};

/// The program held by an arm or body element, or UnexpectedIndex.
template <typename Program, typename Element> const Program& arm_program(const Element& element)
{
    const auto* program = std::get_if<Program>(&element);
    if (program == nullptr)
        throw UnexpectedIndex();
    return *program;
}

} // namespace Zorvex3
