#pragma once
// The exceptions of the strict JSON readers: a text that does not parse, and a
// value of the wrong kind. Both are std::exception, so every caller that
// catches those sees them.
#include <stdexcept>
#include <string>

namespace rabbit {

class parse_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class type_mismatch : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace rabbit
