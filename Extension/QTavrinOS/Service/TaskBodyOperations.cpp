// Task bodies handed back to a caller that posts them itself.
#include "Core/QuantumCircuit/QProg.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Service/CalcConfigFill.h"
#include "QTavrinOS/Service/EmptyOnException.h"
#include "QTavrinOS/Service/QTavrinBackend.h"
#include "QTavrinOS/Service/QTavrinService.h"
#include "QTavrinOS/Transport/JsonDocument.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace QTavrinOS {

// Builds the measurement body from a configuration whose program texts are already appended. When
// ready_machine() is false, no machine call is made and an empty string comes back.
std::string QTavrinBackend::build_measure_task_msg(const CalcConfig& config)
{
    return ready_machine() ? m_machine->build_chip_measure_task_json_msg_vec(config) : std::string();
}

// Uses the same readiness guard, but the machine builds the body without program text.
// QTavrinService::build_measure_task_proto_msg reaches it with a configuration to which no
// programs were appended.
std::string QTavrinBackend::build_measure_task_msg_without_prog(const CalcConfig& config)
{
    return ready_machine() ? m_machine->build_chip_measure_tasks_json_msg_without_prog(config) : std::string();
}

// The measured qubits travel beside the configuration, not inside it. The program and Hamiltonian
// reach the machine only through the configuration, which make_expectation_config fills from them.
std::string QTavrinBackend::build_expectation_task_msg(const CalcConfig& config,
                                                       const std::vector<unsigned int>& qubits)
{
    return ready_machine() ? m_machine->build_chip_expectation_task_json_msg(config, qubits) : std::string();
}

// Takes the configuration as QTavrinService::build_qst_task_msg prepares it, with the program text
// and the tomography task type already set.
std::string QTavrinBackend::build_qst_task_msg(const CalcConfig& config)
{
    return ready_machine() ? m_machine->build_chip_qst_task_json_msg(config) : std::string();
}

// Unlike the builders above, this one does not check ready_machine(). Only a null m_machine
// changes the body, giving an empty token, and a body with the task id is returned either way.
std::string QTavrinBackend::build_query_msg(const std::string& task_id)
{
    // "token" before "taskId": the reverse of the client's own query body.
    JsonObject body;
    body.add("token", m_machine ? m_machine->token() : std::string()).add("taskId", task_id);
    return body.str();
}

} // namespace QTavrinOS

namespace Zorvex3 {

namespace {

/// A measurement configuration as the submissions fill it, with a priority.
CalcConfig measure_body_config(int shot, const std::string& chip_id, bool is_amend, bool is_mapping,
                               bool is_optimization, const std::vector<unsigned int>& specified_block,
                               const std::string& task_describe, int point_lable, int priority)
{
    // The shared chip fields come from make_chip_config. Priority is the one field this helper
    // adds on top.
    CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                    specified_block, task_describe, point_lable);
    // The signed priority goes through checked_unsigned, labelled "priority", instead of a plain
    // assignment. Anything it throws reaches the callers' empty_on_exception wrapper.
    config.Priority = QTavrinOS::checked_unsigned(priority, "priority");
    return config;
}

/// The members that both caller-owned request documents carry, in this order.
void insert_machine_members(rabbit::document& doc, const std::string& prog, std::uint64_t machine_type,
                            std::uint64_t qubit_num, std::uint64_t cbit_num, std::uint64_t measure_type)
{
    doc.insert("QMachineType", machine_type);
    // codeLen is the program text's size(), so for multi-byte text it counts bytes rather than
    // characters.
    doc.insert("codeLen", static_cast<std::uint64_t>(prog.size()));
    doc.insert("qubitNum", qubit_num);
    doc.insert("measureType", measure_type);
    doc.insert("classicalbitNum", cbit_num);
}

} // namespace

std::string QTavrinService::build_measure_task_msg(const std::vector<QProg>& prog, int shot, const std::string& chip_id,
                                                   bool is_amend, bool is_mapping, bool is_optimization,
                                                   const std::vector<unsigned int>& specified_block,
                                                   const std::string& task_describe, int point_lable, int priority)
{
    // Every parameter is captured by reference. An exception from building the configuration,
    // converting the programs or building the body is handed to empty_on_exception instead of
    // leaving this method.
    return QTavrinOS::empty_on_exception([&] {
        CalcConfig config = measure_body_config(shot, chip_id, is_amend, is_mapping, is_optimization, specified_block,
                                                task_describe, point_lable, priority);
        // Program texts can be added only once the configuration exists. The proto variant below
        // has no such step.
        QTavrinOS::append_program_texts(config, prog);
        return m_tavrin_backend->build_measure_task_msg(config);
    });
}

std::string QTavrinService::build_measure_task_proto_msg(int shot, const std::string& chip_id, bool is_amend,
                                                         bool is_mapping, bool is_optimization,
                                                         const std::vector<unsigned int>& specified_block,
                                                         const std::string& task_describe, int point_lable,
                                                         int priority)
{
    // This is the same configuration as the measurement body, but with no program appended, so it
    // can stay const.
    return QTavrinOS::empty_on_exception([&] {
        const CalcConfig config = measure_body_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                      specified_block, task_describe, point_lable, priority);
        return m_tavrin_backend->build_measure_task_msg_without_prog(config);
    });
}

std::string QTavrinService::build_expectation_task_msg(const QProg& prog, const std::string& hamiltonian,
                                                       const std::vector<unsigned int>& qubits, int shot,
                                                       const std::string& chip_id, bool is_amend, bool is_mapping,
                                                       bool is_optimization,
                                                       const std::vector<unsigned int>& specified_block,
                                                       const std::string& task_describe)
{
    return QTavrinOS::empty_on_exception([&] {
        // No priority or point label is set here. make_expectation_config alone decides the
        // configuration, and the qubits go to the backend separately.
        const CalcConfig config = QTavrinOS::make_expectation_config(
            prog, hamiltonian, shot, chip_id, is_amend, is_mapping, is_optimization, specified_block, task_describe);
        return m_tavrin_backend->build_expectation_task_msg(config, qubits);
    });
}

std::string QTavrinService::build_qst_task_msg(const QProg& prog, int shot, const std::string& chip_id, bool is_amend,
                                               bool is_mapping, bool is_optimization,
                                               const std::vector<unsigned int>& specified_block,
                                               const std::string& task_describe)
{
    return QTavrinOS::empty_on_exception([&] {
        // The point label is fixed at 0 for tomography bodies.
        CalcConfig config = QTavrinOS::make_chip_config(shot, chip_id, is_amend, is_mapping, is_optimization,
                                                        specified_block, task_describe, 0);
        config.ir = QTavrinOS::program_text(prog);
        // Set after make_chip_config, so the tomography type replaces whatever task type that
        // function filled in.
        config.TaskType = QTavrinOS::kTomographyTask;
        return m_tavrin_backend->build_qst_task_msg(config);
    });
}

std::string QTavrinService::build_query_msg(const std::string& task_id)
{
    // Not wrapped in empty_on_exception like the builders above, so anything the backend throws
    // reaches the caller.
    return m_tavrin_backend->build_query_msg(task_id);
}

void QTavrinService::construct_cluster_task_json(rabbit::document& doc, std::string prog, std::string api_key,
                                                 std::uint64_t machine_type, std::uint64_t qubit_num,
                                                 std::uint64_t cbit_num, std::uint64_t measure_type)
{
    // Code and key are inserted first, then the shared machine members. The document receives
    // members in the order of these inserts.
    doc.insert("code", prog);
    doc.insert("apiKey", api_key);
    insert_machine_members(doc, prog, machine_type, qubit_num, cbit_num, measure_type);
}

void QTavrinService::construct_real_chip_task_json(rabbit::document& doc, std::string prog, std::string api_key,
                                                   bool is_amend, bool is_mapping, bool is_optimization,
                                                   std::uint64_t machine_type, std::uint64_t qubit_num,
                                                   std::uint64_t cbit_num, std::uint64_t measure_type,
                                                   std::uint64_t shot, const std::string& chip_id)
{
    doc.insert("code", prog);
    doc.insert("apiKey", api_key);
    // The three chip flags sit between the key and the shared machine members, with shot and
    // chipId after them. The real-chip body therefore differs from the cluster body only by these
    // five additions.
    doc.insert("isAmend", is_amend);
    doc.insert("mappingFlag", is_mapping);
    doc.insert("circuitOptimization", is_optimization);
    insert_machine_members(doc, prog, machine_type, qubit_num, cbit_num, measure_type);
    doc.insert("shot", shot);
    doc.insert("chipId", chip_id);
}

} // namespace Zorvex3
