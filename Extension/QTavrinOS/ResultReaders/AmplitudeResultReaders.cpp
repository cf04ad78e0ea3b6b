/*
 * Reads amplitude and expectation results from a parsed result message. Each reader first takes
 * the message's errCode and returns a non-zero one without reading any results. Otherwise it
 * parses the result text with the strict_json helpers, and logging_failure logs any exception they
 * raise and rethrows it to the caller. parser_single_amplitude_result reads all amplitudes and
 * then picks out one label.
 */
#include <stdexcept>

#include <rapidjson/document.h>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/ResultChannel/TaskStatus.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/StrictJson.h"

namespace QTavrinOS {
namespace {

using rapidjson::Value;
using AmplitudeMap = std::map<std::string, std::complex<double>>;

/// "errCode" as a signed 32-bit number: 0 when absent or beyond that range,
/// JSON_FIELD_ERROR when it is no integer.
ErrorCode read_message_code(const JsonMsg::JsonParser& message)
{
    return reply_error_code(message, CodeWidth::int32);
}

/// Inserts the amplitudes of one result text; the first value of a label stays.
void read_amplitude_text(const std::string& text, AmplitudeMap& amplitudes)
{
    rapidjson::Document document;
    // Each result text is a JSON object of its own, parsed separately from the message.
    strict_json::parse_object(text, document);
    const Value& keys = strict_json::array_member(document, "Key");
    const Value& reals = strict_json::array_member(document, "ValueReal");
    const Value& imags = strict_json::array_member(document, "ValueImag");
    // Iteration follows the keys' count, so value entries beyond that count are never read.
    for (rapidjson::SizeType i = 0; i < keys.Size(); ++i) {
        std::string label = strict_json::as_string(keys[i]);
        const double real = strict_json::as_double(strict_json::element(reals, i));
        const double imag = strict_json::as_double(strict_json::element(imags, i));
        // emplace inserts nothing for a label already present, so across several texts the first
        // amplitude of a label wins.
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
        // The bare throw rethrows the original exception object, keeping its exact type for the
        // caller.
        throw;
    }
}

} // namespace

ErrorCode QTavrinMachineImp::parser_amplitude_result(JsonMsg::JsonParser& message, AmplitudeMap& amplitudes)
{
    const ErrorCode code = read_message_code(message);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        return code;
    }
    return logging_failure("tavrinos machine parser_amplitude_result fail:", [&] {
        const Value* task_result = message.member("taskResult");
        // A taskResult that is missing, or neither an array nor a string, reads nothing and still
        // returns the message's code.
        if (task_result != nullptr && task_result->IsArray()) {
            for (const Value& text : task_result->GetArray()) {
                read_amplitude_text(strict_json::as_string(text), amplitudes);
            }
        } else if (task_result != nullptr && task_result->IsString()) {
            read_amplitude_text(strict_json::as_string(*task_result), amplitudes);
        }
        return code;
    });
}

ErrorCode QTavrinMachineImp::parser_single_amplitude_result(JsonMsg::JsonParser& message, const std::string& key,
                                                            std::complex<double>& amplitude)
{
    AmplitudeMap amplitudes;
    const ErrorCode code = parser_amplitude_result(message, amplitudes);
    // A label absent from the results leaves amplitude as it was, and the returned code stays the
    // message's own.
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
        // Unlike the amplitude reader, a missing taskResult here is an error, thrown as
        // type_mismatch and logged on its way out.
        if (task_result == nullptr) {
            throw rabbit::type_mismatch("no member \"taskResult\"");
        }
        rapidjson::Document document;
        strict_json::parse_object(strict_json::as_string(*task_result), document);
        // Any ResultType other than 4 gives JSON_FIELD_ERROR and leaves value as it was.
        if (strict_json::as_int(strict_json::member(document, "ResultType")) != 4) {
            TAVRIN_LOG(INFO, "tavrinos machine parser_expectation_result parser error");
            return ErrorCode::JSON_FIELD_ERROR;
        }
        value = strict_json::as_double(strict_json::member(document, "Value"));
        return ErrorCode::NO_ERROR_FOUND;
    });
}

} // namespace QTavrinOS
