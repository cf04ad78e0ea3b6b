/*
 * Builds the JSON request bodies for the simulator tasks. Each builder starts with
 * simulator_body_head, which adds the program, machine type, program length, cluster and,
 * depending on the token rule, the held m_token. It then fills a Configuration object with a
 * measure_type and the members that task needs. finish_simulator_body appends that Configuration
 * and the callback address and serializes the whole body. The noise body adds per-gate noise
 * arrays. The expectation body adds the nested Hamiltonian object and appends the same two closing
 * members itself, in the same order.
 */
#include <cstdint>
#include <string>

#include "Core/Noise/NoiseType.h"
#include "QTavrinOS/Common/QTavrinLog.h"
#include "QTavrinOS/Transport/QTavrinMachineImp.h"

namespace QTavrinOS {

namespace {

// WhenHeld leaves out the token member when no token is held and logs that instead. Always writes
// the member even when it is empty.
enum class TokenRule { WhenHeld, Always };

/// "QProg" to "token": the members every simulator body opens with.
JsonObject simulator_body_head(const std::string& prog, QMType type, const std::string& cluster_id,
                               const std::string& token, TokenRule rule)
{
    // Members are added in a fixed order: program, machine type as decimal text, the program's
    // length in characters, then the cluster.
    JsonObject body;
    body.add("QProg", prog)
        .add("QMachineType", std::to_string(static_cast<int>(type)))
        .add("QProgLength", static_cast<std::uint64_t>(prog.size()))
        .add("ClusterID", cluster_id);
    if (!token.empty() || rule == TokenRule::Always) {
        body.add("token", token);
    } else {
        TAVRIN_LOG(INFO, "token is empty");
    }
    return body;
}

// Configuration is added after all head members, and callbackAddr is always the last member of the
// body.
std::string finish_simulator_body(JsonObject& body, const JsonObject& configuration)
{
    body.add("Configuration", configuration).add("callbackAddr", "TCP_CB");
    return body.str();
}

const std::string& decoherence_model_name()
{
    // Looked up once on the first call, then reused by every later comparison.
    static const std::string name = Zorvex3::noise_model_to_name.at(Zorvex3::DECOHERENCE_KRAUS_OPERATOR);
    return name;
}

/// [model, gate parameter] and, for the decoherence model, p2 and pgate.
JsonArray noise_gate_array(const std::string& model, double gate_param, double p2, double pgate)
{
    // With the decoherence model a gate reads [model, param, p2, pgate], four items. With any
    // other model it reads [model, param], and p2 and pgate are ignored.
    JsonArray gate;
    gate.push_back(model).push_back(gate_param);
    if (model == decoherence_model_name()) {
        gate.push_back(p2).push_back(pgate);
    }
    return gate;
}

JsonObject hamiltonian_object(const QuantumHamiltonianData& hamiltonian)
{
    JsonArray pauli_types;
    JsonArray pauli_qubits;
    JsonArray coefficients;
    // Builds three parallel arrays with one entry per term, in term order. For example, the term
    // {0:'X', 2:'Z'} with coefficient 0.5+0.2i adds ["X","Z"] to pauli_type, [0,2] to pauli_parm
    // and 0.5 to hamiltonian_param.
    for (const auto& [factors, coefficient] : hamiltonian) {
        JsonArray letters;
        JsonArray qubits;
        for (const auto& [qubit, letter] : factors) {
            TAVRIN_LOG(ERROR, "on item:<", qubit, ", ", letter, ">, ", letter);
            letters.push_back(std::string(1, letter));
            qubits.push_back(static_cast<std::uint64_t>(qubit));
        }
        pauli_types.push_back(letters);
        pauli_qubits.push_back(qubits);
        // The service takes real coefficients only.
        coefficients.push_back(coefficient.real());
    }
    TAVRIN_LOG(ERROR, "on _hamiltonian_to_obj");
    JsonObject value;
    // The letters and qubits are nested under hamiltonian_value, while the coefficients sit beside
    // it as hamiltonian_param.
    value.add("pauli_type", pauli_types).add("pauli_parm", pauli_qubits);
    JsonObject object;
    object.add("hamiltonian_value", value).add("hamiltonian_param", coefficients);
    TAVRIN_LOG(ERROR, "on _hamiltonian_to_obj _ham_obj:", object.str());
    return object;
}

} // namespace

std::string QTavrinMachineImp::build_run_simulator_task_json_msg(const std::string& prog, const std::string& cluster_id,
                                                                 const unsigned int& shot) const
{
    // Measure type 1 asks for probabilities over the given shot count.
    JsonObject body = simulator_body_head(prog, QMType::FULL_AMPLITUDE, cluster_id, m_token, TokenRule::WhenHeld);
    JsonObject configuration;
    configuration.add("shot", shot).add("measure_type", 1);
    return finish_simulator_body(body, configuration);
}

std::string QTavrinMachineImp::build_run_simulator_task_json_msg(const std::string& prog,
                                                                 const std::vector<unsigned int>& qubits,
                                                                 const std::string& cluster_id) const
{
    JsonObject body = simulator_body_head(prog, QMType::FULL_AMPLITUDE, cluster_id, m_token, TokenRule::WhenHeld);
    JsonObject configuration;
    // Measure type 2 here asks for the probabilities of the listed qubits, with no shot count.
    configuration.add("qubits", qubits).add("measure_type", 2);
    return finish_simulator_body(body, configuration);
}

std::string QTavrinMachineImp::build_noise_measure_task_json_msg(const std::string& prog,
                                                                 const TavrinNoiseParams& noise,
                                                                 const std::string& cluster_id,
                                                                 const unsigned int& shot) const
{
    JsonObject body = simulator_body_head(prog, QMType::NOISE_SIMULATOR, cluster_id, m_token, TokenRule::WhenHeld);
    JsonObject noise_model;
    noise_model
        .add("single_gate",
             noise_gate_array(noise.noise_model, noise.single_gate_param, noise.single_p2, noise.single_pgate))
        .add("double_gate",
             noise_gate_array(noise.noise_model, noise.double_gate_param, noise.double_p2, noise.double_pgate));
    JsonObject configuration;
    // mode is always 1. The noise model sits inside Configuration, next to the shot count.
    configuration.add("mode", 1).add("shot", shot).add("measure_type", 1).add("noisemodel", noise_model);
    return finish_simulator_body(body, configuration);
}

std::string QTavrinMachineImp::build_partial_amplitude_task_json_msg(const std::string& prog,
                                                                     const std::vector<std::string>& states,
                                                                     const std::string& cluster_id) const
{
    // This is the only builder that writes the token member even when the token is empty.
    JsonObject body = simulator_body_head(prog, QMType::PARTIAL_AMPLITUDE, cluster_id, m_token, TokenRule::Always);
    JsonObject configuration;
    configuration.add("measure_type", 2).add("Amplitude", states);
    return finish_simulator_body(body, configuration);
}

std::string QTavrinMachineImp::build_single_amplitude_task_json_msg(const std::string& prog, const std::string& state,
                                                                    const std::string& cluster_id) const
{
    JsonObject body = simulator_body_head(prog, QMType::SINGLE_AMPLITUDE, cluster_id, m_token, TokenRule::WhenHeld);
    JsonObject configuration;
    configuration.add("measure_type", 2).add("Amplitude", state);
    return finish_simulator_body(body, configuration);
}

std::string QTavrinMachineImp::build_full_amplitude_expectation_task_json_msg(const std::string& prog,
                                                                              const QuantumHamiltonianData& hamiltonian,
                                                                              const std::vector<unsigned int>& qubits,
                                                                              const std::string& cluster_id) const
{
    // Adds the qubits, the Hamiltonian and measure type 3, in that order, then the same two
    // closing members that finish_simulator_body adds.
    JsonObject body = simulator_body_head(prog, QMType::FULL_AMPLITUDE, cluster_id, m_token, TokenRule::WhenHeld);
    TAVRIN_LOG(INFO, "on build_full_amplitude_expectation_task_json_msg prog_str: ", prog);
    JsonObject configuration;
    configuration.add("qubits", qubits);
    TAVRIN_LOG(INFO, "on _hamiltonian_to_obj 1111111, hamiltonian.size()= ", hamiltonian.size());
    configuration.add("hamiltonian", hamiltonian_object(hamiltonian));
    TAVRIN_LOG(INFO, "on build_full_amplitude_expectation_task_json_msg, obj:", body.str());
    configuration.add("measure_type", 3);
    TAVRIN_LOG(INFO, "on build_full_amplitude_expectation_task_json_msg, _cfg_obj:", configuration.str());
    body.add("Configuration", configuration);
    TAVRIN_LOG(INFO, "on build_full_amplitude_expectation_task_json_msg: ", body.str());
    body.add("callbackAddr", "TCP_CB");
    TAVRIN_LOG(INFO, "on build_full_amplitude_expectation_task_json_msg");
    std::string text = body.str();
    TAVRIN_LOG(INFO, "build_full_amplitude_expectation_task_json_msg: ", text);
    return text;
}

} // namespace QTavrinOS
