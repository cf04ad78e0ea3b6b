/*
 * Turns service result messages into amplitudes or an expectation value. Each reader first checks
 * the message's "errCode" and returns a nonzero code without reading anything else. Otherwise
 * "taskResult" is parsed. For amplitudes it may be a single JSON text or an array of texts. Each
 * text is an object whose parallel arrays "Key", "ValueReal" and "ValueImag" are zipped into the
 * map. Shape errors are thrown, logged by logging_failure and passed on to the caller.
 * parser_single_amplitude_result runs the full amplitude reader and then picks out one label.
 */
#include <stdexcept>

#include <rapidjson/document.h>

#include "QTavrinOS/JsonErrors.h"
#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"

namespace QTavrinOS {
namespace {

using rapidjson::Value;
using AmplitudeMap = std::map<std::string, std::complex<double>>;

/// "errCode" as a signed 32-bit number; 0 when absent or of another kind.
ErrorCode read_message_code(const JsonMsg::JsonParser& message)
{
    int code = 0;
    message._get_member("errCode", code);
    return error_code_from_int(code);
}

std::string text_of(const Value& value, const char* what)
{
    if (!value.IsString()) {
        throw rabbit::type_mismatch(std::string(what) + " is not a string");
    }
    // The copy uses the stored length, so a label holding an embedded NUL character is kept whole
    // instead of being cut at it.
    return std::string(value.GetString(), value.GetStringLength());
}

void parse_document(const std::string& text, rapidjson::Document& document)
{
    parse_or_throw(text, document);
    // member_of calls FindMember, which needs an object, so a text that parses as an array or a
    // number is refused here instead.
    if (!document.IsObject()) {
        throw rabbit::type_mismatch("result text is not a JSON object");
    }
}

const Value& member_of(const Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd()) {
        throw rabbit::type_mismatch(std::string("no member \"") + name + "\"");
    }
    return member->value;
}

const Value& array_member(const Value& object, const char* name)
{
    const Value& member = member_of(object, name);
    if (!member.IsArray()) {
        throw rabbit::type_mismatch(std::string("\"") + name + "\" is not an array");
    }
    return member;
}

/// A number written with a fraction or an exponent; an integer literal is refused.
double floating_at(const Value& array, rapidjson::SizeType index, const char* name)
{
    // The index comes from the "Key" loop. With 3 keys and 2 reals, i=2 throws out_of_range. Extra
    // elements past the key count are ignored.
    if (index >= array.Size()) {
        throw std::out_of_range(std::string("\"") + name + "\" has no element " + std::to_string(index));
    }
    if (!array[index].IsDouble()) {
        throw rabbit::type_mismatch(std::string("\"") + name + "\" holds a value that is not a floating-point number");
    }
    return array[index].GetDouble();
}

/// Inserts the amplitudes of one result text; the first value of a label stays.
void read_amplitude_text(const std::string& text, AmplitudeMap& amplitudes)
{
    rapidjson::Document document;
    parse_document(text, document);
    const Value& keys = array_member(document, "Key");
    const Value& reals = array_member(document, "ValueReal");
    const Value& imags = array_member(document, "ValueImag");
    // "Key" sets how many entries are read. An empty "Key" array inserts nothing, even when the
    // value arrays hold data.
    for (rapidjson::SizeType i = 0; i < keys.Size(); ++i) {
        std::string label = text_of(keys[i], "a \"Key\" label");
        const double real = floating_at(reals, i, "ValueReal");
        const double imag = floating_at(imags, i, "ValueImag");
        // Entries already in the caller's map before this call also win over the ones in this
        // text.
        amplitudes.emplace(std::move(label), std::complex<double>(real, imag));
    }
}

/// Runs `read`; an exception it raises is logged after `failure` and passed on.
template <typename Read> ErrorCode logging_failure(const char* failure, Read read)
{
    try {
        return read();
    } catch (const std::exception& error) {
        TAVRIN_LOG(INFO, failure, error.what());
        // A bare throw rethrows the original object, so callers can still catch type_mismatch or
        // out_of_range by their own types.
        throw;
    }
}

} // namespace

ErrorCode QTavrinMachineImp::parser_amplitude_result(JsonMsg::JsonParser& message, AmplitudeMap& amplitudes)
{
    // A failing code returns before taskResult is examined, so amplitudes is left exactly as the
    // caller passed it.
    const ErrorCode code = read_message_code(message);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        return code;
    }
    return logging_failure("tavrinos machine parser_amplitude_result fail:", [&] {
        const Value* task_result = message.member("taskResult");
        // If taskResult is absent or neither an array nor a string, nothing is read and
        // NO_ERROR_FOUND comes back. If an array element is not a string, the throw leaves the
        // amplitudes from earlier elements in the map.
        if (task_result != nullptr && task_result->IsArray()) {
            for (const Value& text : task_result->GetArray()) {
                read_amplitude_text(text_of(text, "a \"taskResult\" element"), amplitudes);
            }
        } else if (task_result != nullptr && task_result->IsString()) {
            read_amplitude_text(text_of(*task_result, "\"taskResult\""), amplitudes);
        }
        return code;
    });
}

ErrorCode QTavrinMachineImp::parser_single_amplitude_result(JsonMsg::JsonParser& message, const std::string& key,
                                                            std::complex<double>& amplitude)
{
    AmplitudeMap amplitudes;
    // On a failing code or a missing label the map has no match, so amplitude keeps its prior
    // value. A thrown error passes straight through to the caller.
    const ErrorCode code = parser_amplitude_result(message, amplitudes);
    const auto found = amplitudes.find(key);
    if (found != amplitudes.end()) {
        amplitude = found->second;
    }
    return code;
}

ErrorCode QTavrinMachineImp::parser_expectation_result(JsonMsg::JsonParser& message, double& value)
{
    TAVRIN_LOG(INFO, "on parser_expectation_result.");
    const ErrorCode code = read_message_code(message);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        return code;
    }
    return logging_failure("tavrinos machine parser_expectation_result fail:", [&] {
        const Value* task_result = message.member("taskResult");
        if (task_result == nullptr) {
            throw rabbit::type_mismatch("no member \"taskResult\"");
        }
        rapidjson::Document document;
        // Unlike the amplitude reader, here taskResult must be present and must be a single
        // string.
        parse_document(text_of(*task_result, "\"taskResult\""), document);
        const Value& result_type = member_of(document, "ResultType");
        if (!result_type.IsInt()) {
            throw rabbit::type_mismatch("\"ResultType\" is not a 32-bit integer");
        }
        // Any other ResultType is reported as JSON_FIELD_ERROR rather than thrown, and value is
        // left untouched.
        if (result_type.GetInt() != 4) {
            TAVRIN_LOG(INFO, "tavrinos machine parser_expectation_result parser error");
            return ErrorCode::JSON_FIELD_ERROR;
        }
        const Value& expectation = member_of(document, "Value");
        // As in floating_at, an integer literal such as 3 is refused, while 3.0 is accepted.
        if (!expectation.IsDouble()) {
            throw rabbit::type_mismatch("\"Value\" is not a floating-point number");
        }
        value = expectation.GetDouble();
        return ErrorCode::NO_ERROR_FOUND;
    });
}

} // namespace QTavrinOS
