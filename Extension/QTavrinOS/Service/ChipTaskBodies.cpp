/*
 * Builds the JSON request bodies that QTavrinMachineImp sends for real-chip tasks. The measure,
 * expectation and tomography bodies each pick a fixed list of Setting values. configuration_of
 * turns that list into a "Configuration" object through add_setting. meta_based_chip_body then
 * wraps it with the common members from build_meta_json, followed by "callbackAddr" and "token".
 * The program-less measure body and the error-mitigation body assemble their members directly, the
 * latter from a parameter JSON text rather than a CalcConfig.
 */
#include <cstddef>
#include <string>
#include <vector>

#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/TaskParameters.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace QTavrinOS {

namespace {

// Every body that names a callback sends this fixed text as "callbackAddr".
constexpr const char* callback_address = "TCP_CB";

std::string machine_type_text(QMType type)
{
    // The machine type goes out as the decimal text of its enum value, so renumbering QMType
    // changes what the service receives.
    return std::to_string(static_cast<int>(type));
}

/// A member of a chip body's "Configuration" and the run option it writes.
enum class Setting {
    shot,
    amendFlag,
    PointLabel,
    Priority,
    mappingFlag,
    circuitOptimization,
    isPostProcess,
    IsProbCount,
    hamiltonian,
    qubits,
    specified_block,
    PulsePeriod, ///< left out while 0
};

// Each body's "Configuration" members, in the order the service reads them.
using S = Setting;
// Unlike the one-program list, this one has PulsePeriod but no isPostProcess; the several-program
// body also names Priority at its top level rather than here.
constexpr Setting several_program_settings[] = {
    S::shot,        S::amendFlag,       S::PointLabel,  S::mappingFlag, S::circuitOptimization,
    S::IsProbCount, S::specified_block, S::PulsePeriod,
};
constexpr Setting one_program_settings[] = {
    S::shot,          S::amendFlag,   S::PointLabel,      S::mappingFlag, S::circuitOptimization,
    S::isPostProcess, S::IsProbCount, S::specified_block,
};
// This is the only list that puts Priority inside "Configuration".
constexpr Setting without_programs_settings[] = {
    S::shot,        S::amendFlag,       S::PointLabel,  S::Priority, S::mappingFlag, S::circuitOptimization,
    S::IsProbCount, S::specified_block, S::PulsePeriod,
};
// This is the only list with S::qubits, whose value comes from the caller's vector rather than
// from the CalcConfig.
constexpr Setting expectation_settings[] = {
    S::shot, S::amendFlag, S::mappingFlag, S::circuitOptimization, S::hamiltonian, S::qubits, S::specified_block,
};
constexpr Setting tomography_settings[] = {
    S::shot, S::amendFlag, S::mappingFlag, S::circuitOptimization, S::specified_block,
};

// Writes one member per call, named exactly as its enumerator; `qubits` is read only for
// S::qubits.
void add_setting(JsonObject& configuration, Setting setting, const CalcConfig& config,
                 const std::vector<unsigned int>& qubits)
{
    switch (setting) {
    case S::shot:
        configuration.add("shot", config.shot);
        break;
    case S::amendFlag:
        configuration.add("amendFlag", config.amendFlag);
        break;
    case S::PointLabel:
        configuration.add("PointLabel", config.PointLabel);
        break;
    case S::Priority:
        configuration.add("Priority", config.Priority);
        break;
    case S::mappingFlag:
        configuration.add("mappingFlag", config.mappingFlag);
        break;
    case S::circuitOptimization:
        configuration.add("circuitOptimization", config.circuitOptimization);
        break;
    case S::isPostProcess:
        configuration.add("isPostProcess", config.isPostProcess);
        break;
    case S::IsProbCount:
        configuration.add("IsProbCount", config.IsProbCount);
        break;
    case S::hamiltonian:
        configuration.add("hamiltonian", config.hamiltonian);
        break;
    case S::qubits:
        configuration.add("qubits", qubits);
        break;
    case S::specified_block:
        configuration.add("specified_block", config.specified_block);
        break;
    case S::PulsePeriod:
        if (config.PulsePeriod != 0) {
            configuration.add("PulsePeriod", config.PulsePeriod);
        }
        break;
    }
}

// N is deduced from the array, so each list is walked in full and its members land in list order;
// only the expectation body passes `qubits`, and the others leave it empty.
template <std::size_t N>
JsonObject configuration_of(const Setting (&settings)[N], const CalcConfig& config,
                            const std::vector<unsigned int>& qubits = {})
{
    JsonObject configuration;
    for (const Setting setting : settings) {
        add_setting(configuration, setting, config, qubits);
    }
    return configuration;
}

/// Only the several-program body names "Priority" at its top level.
enum class TopLevelPriority { no, yes };

/// The common members, "Configuration", then the closing "callbackAddr" and
/// "token" that every meta-based chip body ends with.
std::string meta_based_chip_body(const QTavrinMachineImp& client, const CalcConfig& config,
                                 const JsonObject& configuration, TopLevelPriority priority = TopLevelPriority::no)
{
    JsonArray programs;
    JsonObject body;
    // Passing true gives the chip form, so the body carries "ChipID" rather than "QProgLength" and
    // "ClusterID".
    client.build_meta_json(programs, body, config, QMType::REAL_CHIP, true);
    body.add("Configuration", configuration);
    // Priority lands after "Configuration" and only for the several-program body.
    if (priority == TopLevelPriority::yes) {
        body.add("Priority", config.Priority);
    }
    body.add("callbackAddr", callback_address).add("token", client.token());
    return body.str();
}

/// The members an error-mitigation "Configuration" takes over, in its order.
constexpr ParameterMember em_compute_members[] = {
    {"qem_method", ParameterKind::int32},        {"expectations", ParameterKind::string_array},
    {"pattern", ParameterKind::int32},           {"file", ParameterKind::string},
    {"samples", ParameterKind::uint32},          {"nl_shots", ParameterKind::uint32},
    {"depths", ParameterKind::uint32_array},     {"qem_base_method", ParameterKind::int32},
    {"noise_model_file", ParameterKind::string}, {"qem_samples", ParameterKind::positive_int32},
    {"qem_shots", ParameterKind::uint32},        {"noise_strength", ParameterKind::double_array},
};

} // namespace

void QTavrinMachineImp::add_token_when_held(JsonObject& body) const
{
    // An empty token leaves the member out and only logs at INFO, so the body is still built and
    // sent without it.
    if (!m_token.empty()) {
        body.add("token", m_token);
    } else {
        TAVRIN_LOG(INFO, "token is empty");
    }
}

void QTavrinMachineImp::build_meta_json(JsonArray& programs, JsonObject& body, const CalcConfig& config,
                                        QMType machine_type, bool chip_form) const
{
    body.add("TavrinOSMachineFlag", true);
    // The list texts go first in their order, then `ir` when it is not empty; for example, ir_list
    // {"a","b"} and ir "c" give QProg ["a","b","c"].
    for (const std::string& program : config.ir_list) {
        programs.push_back(program);
    }
    if (!config.ir.empty()) {
        programs.push_back(config.ir);
    }
    if (!config.taskDescribe.empty()) {
        body.add("taskDescribe", config.taskDescribe);
    }
    // With no texts at all, the body has no "QProg" member, not an empty array.
    if (!programs.empty()) {
        body.add("QProg", programs);
    }
    body.add("QMachineType", machine_type_text(machine_type)).add("TaskType", config.TaskType);
    add_token_when_held(body);
    if (chip_form) {
        body.add("ChipID", config.chip_id);
    } else {
        // The non-chip form counts only the characters of `ir`, not those of ir_list, and sends
        // chip_id under "ClusterID".
        body.add("QProgLength", static_cast<std::uint64_t>(config.ir.size())).add("ClusterID", config.chip_id);
    }
}

std::string QTavrinMachineImp::build_chip_measure_task_json_msg_vec(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, configuration_of(several_program_settings, config),
                                TopLevelPriority::yes);
}

std::string QTavrinMachineImp::build_chip_measure_task_json_msg(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, configuration_of(one_program_settings, config));
}

// This body is built without build_meta_json, so it has no "TavrinOSMachineFlag" and no "QProg",
// and it sends the token only when one is held.
std::string QTavrinMachineImp::build_chip_measure_tasks_json_msg_without_prog(const CalcConfig& config) const
{
    JsonObject body;
    if (!config.taskDescribe.empty()) {
        body.add("taskDescribe", config.taskDescribe);
    }
    body.add("QMachineType", machine_type_text(QMType::REAL_CHIP)).add("TaskType", config.TaskType);
    add_token_when_held(body);
    body.add("ChipID", config.chip_id)
        .add("Configuration", configuration_of(without_programs_settings, config))
        .add("callbackAddr", callback_address);
    return body.str();
}

std::string QTavrinMachineImp::build_chip_expectation_task_json_msg(const CalcConfig& config,
                                                                    const std::vector<unsigned int>& qubits) const
{
    return meta_based_chip_body(*this, config, configuration_of(expectation_settings, config, qubits));
}

std::string QTavrinMachineImp::build_chip_qst_task_json_msg(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, configuration_of(tomography_settings, config));
}

std::string QTavrinMachineImp::build_chip_em_compute_task_json_msg(const std::string& parameter_json)
{
    JsonMsg::JsonParser params;
    params.load_json(parameter_json.c_str());
    // A missing "ir" string, "expectations" array or int32 "qem_method" goes to refuse_parameters
    // before any body is built.
    if (!params.has_member_string("ir") || !params.has_member_array("expectations") ||
        !params.has_member_int32("qem_method")) {
        refuse_parameters();
    }
    JsonArray programs;
    // The single "ir" text is sent as a one-element array.
    programs.push_back(params.get_string("ir"));
    JsonObject body;
    body.add("ir", programs)
        .add("callbackAddr", callback_address)
        .add("ChipID", 72)
        .add("QMachineType", static_cast<int>(QMType::REAL_CHIP))
        .add("Configuration", copy_parameter_members(params, em_compute_members));
    return body.str();
}

} // namespace QTavrinOS
