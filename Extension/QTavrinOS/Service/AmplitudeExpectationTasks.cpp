/*
 * Runs a full-amplitude expectation task on the simulator endpoint, waits for its result and fills
 * the caller's value with parser_expectation_result.
 */
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"
#include "QTavrinOS/Transport/ServiceEndpoints.h"

namespace QTavrinOS {

ErrorCode QTavrinMachineImp::execute_full_amplitude_expectation(const std::string& prog,
                                                                const QuantumHamiltonianData& hamiltonian,
                                                                const std::vector<unsigned int>& qubits, double& value,
                                                                const std::string& cluster_id)
{
    TAVRIN_LOG(INFO, "execute_full_amplitude_expectation start...");
    const std::string body = build_full_amplitude_expectation_task_json_msg(prog, hamiltonian, qubits, cluster_id);
    const std::string url = m_url + endpoint::kSimulatorRun;
    TAVRIN_LOG(INFO, "url:", url, ", task_json_str:", body);
    // The lambda captures this so that the member reader can serve as the result parser
    // synchronous_execute takes; `value` is the output that reader fills.
    return synchronous_execute(
        url, body,
        [this](JsonMsg::JsonParser& message, double& out) { return parser_expectation_result(message, out); }, value);
}

} // namespace QTavrinOS
