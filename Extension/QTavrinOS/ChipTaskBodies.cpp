/*
 * Builds the JSON request bodies for chip tasks and for error-mitigation tasks. build_meta_json
 * writes the shared members: the machine flag, the programs (ir_list first, then ir), the
 * description, the machine and task types, the token if one is held, and either ChipID or
 * QProgLength with ClusterID. meta_based_chip_body runs it in chip form, lets each builder add its
 * own "Configuration", then closes with callbackAddr and token. The body built without programs,
 * and the error-mitigation body, are assembled directly. The latter copies the listed members out
 * of the caller's parameter JSON after checking the three it requires.
 */
#include <string>

#include "QTavrinOS/QTavrinLog.h"
#include "QTavrinOS/QTavrinMachineImp.h"
#include "QTavrinOS/TaskParameters.h"

namespace QTavrinOS {

namespace {

// Every body built in this file puts this same text under "callbackAddr".
constexpr const char* callback_address = "TCP_CB";

std::string machine_type_text(QMType type)
{
    // The machine type is sent as the decimal text of the enum value. The error-mitigation body
    // sends it as a number instead.
    return std::to_string(static_cast<int>(type));
}

/// The several-program "Configuration": also the base of the body without programs.
JsonObject several_program_configuration(const CalcConfig& config, bool with_priority)
{
    JsonObject configuration;
    configuration.add("shot", config.shot).add("amendFlag", config.amendFlag).add("PointLabel", config.PointLabel);
    // Only the body without programs asks for Priority inside "Configuration". The vector measure
    // body puts Priority at the top level instead.
    if (with_priority) {
        configuration.add("Priority", config.Priority);
    }
    configuration.add("mappingFlag", config.mappingFlag)
        .add("circuitOptimization", config.circuitOptimization)
        .add("IsProbCount", config.IsProbCount)
        .add("specified_block", config.specified_block);
    // A PulsePeriod of 0 leaves the member out entirely rather than sending 0.
    if (config.PulsePeriod != 0) {
        configuration.add("PulsePeriod", config.PulsePeriod);
    }
    return configuration;
}

/// Builds the common members, then the body's own members, then the
/// closing "callbackAddr" and "token" that every meta-based chip body ends with.
template <typename AddOwnMembers>
std::string meta_based_chip_body(const QTavrinMachineImp& client, const CalcConfig& config,
                                 AddOwnMembers add_own_members)
{
    JsonArray programs;
    JsonObject body;
    // chip_form is always true here, so these bodies carry ChipID and never QProgLength or
    // ClusterID.
    client.build_meta_json(programs, body, config, QMType::REAL_CHIP, true);
    add_own_members(body);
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
    // An empty token leaves the member out of the body. It is only logged, not refused.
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
    for (const std::string& program : config.ir_list) {
        programs.push_back(program);
    }
    // When both are set, ir is sent after the ir_list texts. An empty ir is skipped.
    if (!config.ir.empty()) {
        programs.push_back(config.ir);
    }
    if (!config.taskDescribe.empty()) {
        body.add("taskDescribe", config.taskDescribe);
    }
    // With an empty ir_list and an empty ir, the "QProg" member is left out altogether.
    if (!programs.empty()) {
        body.add("QProg", programs);
    }
    body.add("QMachineType", machine_type_text(machine_type)).add("TaskType", config.TaskType);
    add_token_when_held(body);
    if (chip_form) {
        body.add("ChipID", config.chip_id);
    } else {
        // QProgLength counts only the characters of config.ir; ir_list texts are not counted.
        // chip_id is sent as ClusterID in this form.
        body.add("QProgLength", static_cast<std::uint64_t>(config.ir.size())).add("ClusterID", config.chip_id);
    }
}

std::string QTavrinMachineImp::build_chip_measure_task_json_msg_vec(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, [&config](JsonObject& body) {
        body.add("Configuration", several_program_configuration(config, false)).add("Priority", config.Priority);
    });
}

std::string QTavrinMachineImp::build_chip_measure_task_json_msg(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, [&config](JsonObject& body) {
        JsonObject configuration;
        // This single-measure configuration adds isPostProcess and leaves out Priority and
        // PulsePeriod, unlike the vector form.
        configuration.add("shot", config.shot)
            .add("amendFlag", config.amendFlag)
            .add("PointLabel", config.PointLabel)
            .add("mappingFlag", config.mappingFlag)
            .add("circuitOptimization", config.circuitOptimization)
            .add("isPostProcess", config.isPostProcess)
            .add("IsProbCount", config.IsProbCount)
            .add("specified_block", config.specified_block);
        body.add("Configuration", configuration);
    });
}

std::string QTavrinMachineImp::build_chip_measure_tasks_json_msg_without_prog(const CalcConfig& config) const
{
    // No TavrinOSMachineFlag and no "QProg" member here. The token appears only if
    // add_token_when_held finds one.
    JsonObject body;
    if (!config.taskDescribe.empty()) {
        body.add("taskDescribe", config.taskDescribe);
    }
    body.add("QMachineType", machine_type_text(QMType::REAL_CHIP)).add("TaskType", config.TaskType);
    add_token_when_held(body);
    body.add("ChipID", config.chip_id)
        .add("Configuration", several_program_configuration(config, true))
        .add("callbackAddr", callback_address);
    return body.str();
}

std::string QTavrinMachineImp::build_chip_expectation_task_json_msg(const CalcConfig& config,
                                                                    const std::vector<unsigned int>& qubits) const
{
    return meta_based_chip_body(*this, config, [&config, &qubits](JsonObject& body) {
        JsonObject configuration;
        // The qubits come from the argument, not from config, while the hamiltonian comes from
        // config.
        configuration.add("shot", config.shot)
            .add("amendFlag", config.amendFlag)
            .add("mappingFlag", config.mappingFlag)
            .add("circuitOptimization", config.circuitOptimization)
            .add("hamiltonian", config.hamiltonian)
            .add("qubits", qubits)
            .add("specified_block", config.specified_block);
        body.add("Configuration", configuration);
    });
}

std::string QTavrinMachineImp::build_chip_qst_task_json_msg(const CalcConfig& config) const
{
    return meta_based_chip_body(*this, config, [&config](JsonObject& body) {
        JsonObject configuration;
        configuration.add("shot", config.shot)
            .add("amendFlag", config.amendFlag)
            .add("mappingFlag", config.mappingFlag)
            .add("circuitOptimization", config.circuitOptimization)
            .add("specified_block", config.specified_block);
        body.add("Configuration", configuration);
    });
}

std::string QTavrinMachineImp::build_chip_em_compute_task_json_msg(const std::string& parameter_json)
{
    JsonMsg::JsonParser params;
    params.load_json(parameter_json.c_str());
    // Building goes on only if "ir" is a string, "expectations" is an array and "qem_method" is a
    // 32-bit integer.
    if (!params.has_member_string("ir") || !params.has_member_array("expectations") ||
        !params.has_member_int32("qem_method")) {
        refuse_parameters();
    }
    JsonArray programs;
    // The one program text is wrapped in an array under "ir", not under "QProg" as in the
    // meta-based bodies.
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
