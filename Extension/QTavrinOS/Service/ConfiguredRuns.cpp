// Runs and submissions whose options come as a JSON configuration text.
#include <string>

#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/EmptyOnException.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/JsonParser.h"

namespace Zorvex3 {

namespace {

using QTavrinOS::ErrorCode;

const char* const kNeedChipId = "Config field need ChipID!";

/// The synchronous run and the submission read the point label under these
/// two spellings; the service's callers rely on each.
const char* const kRunPointLabel = "PointLable";
const char* const kSubmitPointLabel = "PointLabel";

void read_uint(const JsonMsg::JsonParser& text, const char* name, unsigned int& field)
{
    if (text.has_member_uint32(name)) {
        text._get_member(name, field);
    }
}

void read_int(const JsonMsg::JsonParser& text, const char* name, int& field)
{
    // A task type travels as a signed number but the text must hold an unsigned one.
    if (text.has_member_uint32(name)) {
        unsigned int value = 0;
        text._get_member(name, value);
        field = static_cast<int>(value);
    }
}

void read_flag(const JsonMsg::JsonParser& text, const char* name, bool& field)
{
    if (text.has_member_bool(name)) {
        text._get_member(name, field);
    }
}

/// Applies the optional members, each only when it has its JSON type; a
/// missing or mistyped member leaves the default.
void apply_optional_members(const JsonMsg::JsonParser& text, const char* point_label_name, CalcConfig& config)
{
    read_uint(text, "shot", config.shot);
    read_int(text, "TaskType", config.TaskType);
    read_uint(text, "PulsePeriod", config.PulsePeriod);
    read_flag(text, "amendFlag", config.amendFlag);
    read_flag(text, "mappingFlag", config.mappingFlag);
    read_flag(text, "circuitOptimization", config.circuitOptimization);
    if (text.has_member_array("specified_block")) {
        text.get_array("specified_block", config.specified_block);
    }
    if (text.has_member_string("taskDescribe")) {
        config.taskDescribe = text.get_string("taskDescribe");
    }
    read_uint(text, point_label_name, config.PointLabel);
}

/// The configuration for the programs, or false when the text names no chip
/// (not JSON, not an object, or "ChipID" not an unsigned 32-bit number).
bool build_configured_task(const std::vector<QProg>& prog, const std::string& config_str, const char* point_label_name,
                           CalcConfig& config)
{
    JsonMsg::JsonParser text;
    text.load_json(config_str.c_str());
    if (!text.has_member_uint32("ChipID")) {
        return false;
    }
    QTavrinOS::append_program_texts(config, prog);
    unsigned int chip_id = 0;
    text._get_member("ChipID", chip_id);
    config.chip_id = std::to_string(chip_id);
    apply_optional_members(text, point_label_name, config);
    return true;
}

/// The text that `execute` leaves for the configured task (a result or a
/// task id), but only when its code is 0: else the empty text after an ERROR
/// line, `failure` followed by the code.
template <typename Execute>
std::string configured_task_text(const std::vector<QProg>& prog, const std::string& config_str,
                                 const char* point_label_name, const char* failure, Execute&& execute)
{
    CalcConfig config;
    if (!build_configured_task(prog, config_str, point_label_name, config)) {
        return kNeedChipId;
    }
    std::string text;
    const ErrorCode code = execute(config, text);
    if (code != ErrorCode::NO_ERROR_FOUND) {
        TAVRIN_LOG(ERROR, failure, QTavrinOS::to_int(code));
        return {};
    }
    return text;
}

} // namespace

std::string QTavrinService::run(const std::vector<QProg>& prog, const std::string& config_str)
{
    return QTavrinOS::empty_on_exception([&] {
        return configured_task_text(prog, config_str, kRunPointLabel, "task execute error, errCode: ",
                                    [&](const CalcConfig& config, std::string& result) {
                                        return m_tavrin_backend->execute_measure_task_vec(config, result);
                                    });
    });
}

std::string QTavrinService::async_run(const std::vector<QProg>& prog, const std::string& config_str)
{
    return QTavrinOS::empty_on_exception(
        [&] {
            return configured_task_text(prog, config_str, kSubmitPointLabel, "task submission failed, errCode: ",
                                        [&](const CalcConfig& config, std::string& task_id) {
                                            return m_tavrin_backend->async_execute_measure_task_vec(config, task_id);
                                        });
        },
        QTavrinOS::CaughtLevel::error);
}

} // namespace Zorvex3
