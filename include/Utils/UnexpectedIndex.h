#pragma once
// The error of a variant asked for an alternative it does not hold.
#include <variant>

namespace Zorvex3 {

class UnexpectedIndex : public std::bad_variant_access {
public:
    const char* what() const noexcept override { return "Unexpected index"; }
};

} // namespace Zorvex3
