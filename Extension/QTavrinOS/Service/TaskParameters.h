#pragma once
// The caller's parameter JSON of error-mitigation and noise-learning tasks:
// which members a body takes over, and the refusal of a text that lacks a
// required one.
#include <cstddef>

#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace QTavrinOS {

/// The JSON kind a parameter member must have to be copied, and how it is written.
enum class ParameterKind {
    int32,          ///< an integer within signed 32 bits, written as one
    positive_int32, ///< the same, and greater than 0
    uint32,         ///< an integer within unsigned 32 bits, written as one
    string,
    uint32_array, ///< any array, its elements read as unsigned 32-bit numbers
    string_array, ///< any array, its elements read as texts
    double_array, ///< any array, its elements read as doubles
};

struct ParameterMember {
    const char* name;
    ParameterKind kind;
};

/// An object holding, in table order, each member of the table that the
/// parameters hold with its kind; the others are left out without a message.
JsonObject copy_parameter_members(const JsonMsg::JsonParser& parameters, const ParameterMember* members,
                                  std::size_t count);

template <std::size_t N>
JsonObject copy_parameter_members(const JsonMsg::JsonParser& parameters, const ParameterMember (&members)[N])
{
    return copy_parameter_members(parameters, members, N);
}

/// Logs "Parameter error!" and throws std::runtime_error with that text.
[[noreturn]] void refuse_parameters();

} // namespace QTavrinOS
