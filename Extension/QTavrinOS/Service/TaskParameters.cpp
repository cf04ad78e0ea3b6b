/*
 * Copies chosen members from a caller's parameter JSON into a new JsonObject, following a table of
 * name and kind pairs. copy_parameter_members walks the table in order, and copy_member checks
 * each member's JSON kind (or, for positive_int32, its value) before reading it, so absent or
 * mismatched members are left out without a message. refuse_parameters is the separate path for
 * unusable parameters: it logs and then throws.
 */
#include "QTavrinOS/Service/TaskParameters.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "QTavrinOS/Common/QTavrinLog.h"

namespace QTavrinOS {
namespace {

/// Copies a number member when `has_kind` says it is of Number's kind.
template <typename Number>
void copy_number(const JsonMsg::JsonParser& parameters, const char* name, bool has_kind, JsonObject& to)
{
    // The kind test is done by the caller, so one helper serves both the JSON kind checks and the
    // value check of positive_int32.
    if (has_kind) {
        Number value{};
        parameters._get_member(name, value);
        to.add(name, value);
    }
}

/// Copies an array member, its elements read as Element.
template <typename Element> void copy_array(const JsonMsg::JsonParser& parameters, const char* name, JsonObject& to)
{
    // Only whether the member is an array is tested here; how each element becomes an Element is
    // left to get_array.
    if (parameters.has_member_array(name)) {
        std::vector<Element> elements;
        parameters.get_array(name, elements);
        to.add(name, elements);
    }
}

void copy_member(const JsonMsg::JsonParser& parameters, const ParameterMember& member, JsonObject& to)
{
    const char* name = member.name;
    switch (member.kind) {
    case ParameterKind::int32:
        copy_number<int>(parameters, name, parameters.has_member_int32(name), to);
        break;
    // The member is read twice: once here to test it and once in copy_number to copy it. For
    // example, 7 is copied, while 0, -3 or a text leave value at or below 0 and the member is
    // dropped.
    case ParameterKind::positive_int32: {
        int value = 0;
        parameters._get_member(name, value); // 0 unless the member is a signed 32-bit integer
        copy_number<int>(parameters, name, value > 0, to);
        break;
    }
    case ParameterKind::uint32:
        copy_number<unsigned int>(parameters, name, parameters.has_member_uint32(name), to);
        break;
    case ParameterKind::string:
        if (parameters.has_member_string(name)) {
            to.add(name, parameters.get_string(name));
        }
        break;
    case ParameterKind::uint32_array:
        copy_array<unsigned int>(parameters, name, to);
        break;
    case ParameterKind::string_array:
        copy_array<std::string>(parameters, name, to);
        break;
    case ParameterKind::double_array:
        copy_array<double>(parameters, name, to);
        break;
    }
}

} // namespace

JsonObject copy_parameter_members(const JsonMsg::JsonParser& parameters, const ParameterMember* members,
                                  std::size_t count)
{
    JsonObject copied;
    for (std::size_t i = 0; i < count; ++i) {
        copy_member(parameters, members[i], copied);
    }
    return copied;
}

void refuse_parameters()
{
    TAVRIN_LOG(ERROR, "Parameter error!");
    throw std::runtime_error("Parameter error!");
}

} // namespace QTavrinOS
