#pragma once
// The program of a branch arm or loop body, or the error when it is none.
#include <variant>

#include "Utils/UnexpectedIndex.h"

namespace Zorvex3 {

/// The program held by an arm or body element, or UnexpectedIndex.
template <typename Program, typename Element> const Program& arm_program(const Element& element)
{
    const auto* program = std::get_if<Program>(&element);
    if (program == nullptr)
        throw UnexpectedIndex();
    return *program;
}

} // namespace Zorvex3
