// Readers of the service's second reply form: a "success" flag with an "obj"
// payload. The submission reader takes out the task id; the result reader
// stores a finished task's result in the service's result slots, laid out by
// the kind of machine that ran the task.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <rapidjson/document.h>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Common/SecretMasking.h"
#include "QTavrinOS/Service/QMType.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/StrictJson.h"
#include "Utils/DecimalReading.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

namespace {

using rapidjson::Value;

/// Task states of a result reply.
constexpr long kStateFinished = 3;
constexpr long kStateFailed = 4;

/// The result layout a reply names in "rQMachineType": the machine kinds of
/// task bodies, plus two layouts that only replies use.
constexpr long layout_of(QTavrinOS::QMType kind)
{
    return static_cast<long>(kind);
}
constexpr long kQstDensityLayout = 6;
constexpr long kQstFidelityLayout = 7;

using QTavrinOS::strict_json::array_size;
using QTavrinOS::strict_json::as_bool;
using QTavrinOS::strict_json::as_int;
using QTavrinOS::strict_json::as_number;
using QTavrinOS::strict_json::as_string;
using QTavrinOS::strict_json::element;
using QTavrinOS::strict_json::member;

rapidjson::Document parse_json(const std::string& text)
{
    rapidjson::Document document;
    QTavrinOS::strict_json::parse(text, document);
    return document;
}

/// A decimal text read as strtol reads it (0 when it holds no number).
long decimal_of(const Value& text)
{
    return std::strtol(as_string(text).c_str(), nullptr, 10);
}

/// The largest n with n * n <= count.
std::size_t integer_sqrt(std::size_t count)
{
    std::size_t n = 0;
    while ((n + 1) * (n + 1) <= count) {
        ++n;
    }
    return n;
}

/// Pairs the strings of `keys` with the numbers of `values` index by index,
/// for every key; the first value of a repeated key stays. Lists of different
/// lengths leave the map empty and throw.
void read_pairs(const Value& keys, const Value& values, std::map<std::string, double>& out)
{
    out.clear();
    if (array_size(keys) != array_size(values)) {
        throw rabbit::type_mismatch("key and value counts differ");
    }
    for (std::size_t i = 0; i < array_size(keys); ++i) {
        out.emplace(as_string(element(keys, i)), as_number(element(values, i)));
    }
}

void read_amplitudes(const Value& result, std::map<std::string, std::complex<double>>& out)
{
    out.clear();
    const Value& keys = member(result, "Key");
    const Value& real = member(result, "ValueReal");
    const Value& imag = member(result, "ValueImag");
    for (std::size_t i = 0; i < array_size(keys); ++i) {
        out.emplace(as_string(element(keys, i)),
                    std::complex<double>(as_number(element(real, i)), as_number(element(imag, i))));
    }
}

/// The first n * n elements of an array of {"r", "i"} objects, row by row,
/// n being the integer square root of the element count.
void read_density(const std::string& text, std::vector<std::vector<std::complex<double>>>& out)
{
    out.clear();
    const rapidjson::Document elements = parse_json(text);
    const std::size_t n = integer_sqrt(array_size(elements));
    for (std::size_t row = 0; row < n; ++row) {
        std::vector<std::complex<double>> values;
        values.reserve(n);
        for (std::size_t column = 0; column < n; ++column) {
            const Value& entry = element(elements, row * n + column);
            values.emplace_back(as_number(member(entry, "r")), as_number(member(entry, "i")));
        }
        out.push_back(std::move(values));
    }
}

int clamp_to_int(long value)
{
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

bool QTavrinService::parser_submit_json(std::string& recv_json, std::string& task_id)
{
    std::string failure;
    try {
        const rapidjson::Document reply = parse_json(recv_json);
        if (as_bool(member(reply, "success"))) {
            task_id = as_string(member(member(reply, "obj"), "taskId"));
            return true;
        }
        TAVRIN_LOG(INFO, "Recv json:\n", recv_json);
        failure = as_string(member(reply, "message"));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // One report line per failure; the service's text may echo a secret.
    ZORVEX_THROW(std::runtime_error, QTavrinOS::mask_secrets(failure));
}

bool QTavrinService::parser_result_json(std::string& recv_json, std::string& /*task_id*/)
{
    json_string_transfer_encoding(recv_json);
    const rapidjson::Document reply = parse_json(recv_json);
    if (!as_bool(member(reply, "success"))) {
        m_err_message = as_string(member(reply, "enMessage"));
        ZORVEX_THROW(std::runtime_error, QTavrinOS::mask_secrets(m_err_message));
    }

    try {
        const Value& record = element(member(member(member(reply, "obj"), "qcodeTaskNewVo"), "taskResultList"), 0);
        const long state = decimal_of(member(record, "taskState"));
        const long kind = decimal_of(member(record, "rQMachineType"));

        if (state == kStateFinished) {
            const rapidjson::Document result = parse_json(as_string(member(record, "taskResult")));
            switch (kind) {
            case layout_of(QTavrinOS::QMType::FULL_AMPLITUDE):
            case layout_of(QTavrinOS::QMType::NOISE_SIMULATOR):
                if (as_int(member(result, "ResultType")) == 4) {
                    m_expectation = as_number(member(result, "Value"));
                } else {
                    read_pairs(member(result, "Key"), member(result, "Value"), m_prob_result);
                }
                break;
            case layout_of(QTavrinOS::QMType::PARTIAL_AMPLITUDE):
                read_amplitudes(result, m_amplitude_result);
                break;
            case layout_of(QTavrinOS::QMType::SINGLE_AMPLITUDE):
                m_single_amplitude = {as_number(element(member(result, "ValueReal"), 0)),
                                      as_number(element(member(result, "ValueImag"), 0))};
                break;
            case layout_of(QTavrinOS::QMType::REAL_CHIP):
                read_pairs(member(result, "key"), member(result, "value"), m_prob_result);
                break;
            case kQstDensityLayout:
                read_density(as_string(member(record, "qstresult")), m_qst_density);
                break;
            case kQstFidelityLayout:
                m_qst_fidelity = Utils::stod_nearest(as_string(member(record, "qstfidelity")));
                break;
            default:
                throw std::runtime_error("quantum machine type error");
            }
            return false;
        }
        if (state == kStateFailed) {
            throw std::runtime_error("Task run failed");
        }
        m_task_state = clamp_to_int(state);
        TAVRIN_LOG(ERROR, "Error: On status: ", state);
        return true;
    } catch (const std::exception& error) {
        TAVRIN_LOG(ERROR, "Error: exception for Recv json:\n", recv_json, "\nexception:", error.what());
        // One report line that names the cause; the exception keeps its fixed text.
        write_error_report(__FILE__, __LINE__, __func__,
                           "parse result exception error: " + QTavrinOS::mask_secrets(error.what()));
        throw std::runtime_error("parse result exception error");
    }
}

void QTavrinService::json_string_transfer_encoding(std::string& str)
{
    str.erase(std::remove(str.begin(), str.end(), '\n'), str.end());
}

std::string QTavrinService::binary_to_inter(std::string& str)
{
    std::uint64_t sum = 0;
    std::size_t position = 0;
    for (auto digit = str.rbegin(); digit != str.rend(); ++digit, ++position) {
        if (*digit != '0' && *digit != '1') {
            throw std::runtime_error("params error:" + str);
        }
        if (*digit == '1') {
            // A one beyond the 64th digit has no unsigned 64-bit value.
            if (position >= 64) {
                throw std::runtime_error("params error:" + str + " (more than 64 binary digits)");
            }
            sum += std::uint64_t{1} << position;
        }
    }
    return std::to_string(sum);
}

} // namespace Zorvex3
