#include "Core/Noise/QuantumError.h"

#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Utils/ErrorReport.h"
#include "Utils/RandomEngine.h"

namespace Zorvex3 {
namespace {

using NoiseUtils::get_compose_karus_matrices;
using NoiseUtils::operator*;

const KarusMatrix identity{1, 0, 0, 1};
const KarusMatrix pauli_x{0, 1, 1, 0};
const KarusMatrix pauli_y{0, {0, -1}, {0, 1}, 0};
const KarusMatrix pauli_z{1, 0, 0, -1};

KarusMatrix scaled(KarusMatrix matrix, double factor)
{
    for (auto& entry : matrix)
        entry *= factor;
    return matrix;
}

/// The 4x4 matrix with the bits of its row and column index exchanged.
KarusMatrix with_qubits_exchanged(const KarusMatrix& matrix)
{
    const auto& sigma = SingletonPermutation::get_instance().two_qubit_exchange;
    KarusMatrix exchanged(16);
    for (size_t r = 0; r < 4; ++r)
        for (size_t c = 0; c < 4; ++c)
            exchanged[r * 4 + c] = matrix[static_cast<size_t>(sigma[r] * 4 + sigma[c])];
    return exchanged;
}

bool is_probability(double p)
{
    return std::isfinite(p) && p >= 0.0 && p <= 1.0;
}

void check_probability(double p, const char* factory)
{
    if (!is_probability(p))
        throw reported_error(__FILE__, __LINE__, factory,
                             fmt::format("quantum error probability {} is not in [0, 1].", p));
}

void check_letters(const PauliOperatorMap& ops)
{
    for (const auto& entry : ops)
        for (const char letter : entry.first)
            if (letter != 'X' && letter != 'Y' && letter != 'Z' && letter != 'I')
                throw reported_error(__FILE__, __LINE__, "QuantumError", "quantum error ops in [X, Y, Z, I]");
}

// The qubit count is the key length, so keys must agree on it.
void check_key_lengths(const PauliOperatorMap& ops)
{
    const size_t length = ops.begin()->first.size();
    for (const auto& entry : ops)
        if (entry.first.empty() || entry.first.size() != length)
            throw reported_error(__FILE__, __LINE__, "QuantumError",
                                 "quantum error ops keys must be non-empty and of one length.");
}

// Negative or non-finite weights make sampling undefined; all zeros leave
// nothing to sample.
void check_weights(const PauliOperatorMap& ops)
{
    bool some_weight = false;
    for (const auto& entry : ops) {
        if (!is_probability(entry.second))
            throw reported_error(
                __FILE__, __LINE__, "QuantumError",
                fmt::format("quantum error ops probability {} of \"{}\" is not in [0, 1].", entry.second, entry.first));
        some_weight = some_weight || entry.second > 0.0;
    }
    if (!some_weight)
        throw reported_error(__FILE__, __LINE__, "QuantumError", "quantum error ops probabilities are all 0.");
}

/// One drawn operator string: `second` is null for a draw from the map, and
/// set for a draw from the map tensored with itself (first's letters, then
/// second's).
struct DrawnOperator {
    const std::string* first = nullptr;
    const std::string* second = nullptr;
};

/// The first outcome, in the map's iteration order (pairs with the first key
/// outer), whose running share of the total weight exceeds u in [0, 1). A u
/// that rounding lifts above every share takes the last outcome of positive
/// weight, so an outcome of weight 0 is never drawn. The product map is not
/// built: this runs once per noisy gate of every shot.
DrawnOperator outcome_for_draw(const PauliOperatorMap& ops, bool tensored, double u)
{
    double total = 0.0;
    for (const auto& entry : ops)
        total += entry.second;
    if (tensored)
        total *= total;
    double cumulative = 0.0;
    DrawnOperator last;
    const auto passes_u = [&](const std::string& first, const std::string* second, double weight) {
        if (!(weight > 0.0))
            return false;
        cumulative += weight / total;
        last = {&first, second};
        return cumulative > u;
    };
    for (const auto& [first, first_weight] : ops) {
        if (!tensored) {
            if (passes_u(first, nullptr, first_weight))
                return last;
            continue;
        }
        for (const auto& [second, second_weight] : ops)
            if (passes_u(first, &second, first_weight * second_weight))
                return last;
    }
    return last;
}

/// One operator string of the map, or of the map tensored with itself, drawn
/// by its weights; a single possible string draws nothing.
std::string sample_operator(const PauliOperatorMap& ops, bool tensored)
{
    // One engine for the process, seeded from the same place as random_generator19937.
    static SharedEngine engine("QuantumError::error_circuit", clock_seed);
    DrawnOperator drawn{&ops.begin()->first, tensored ? &ops.begin()->first : nullptr};
    if (ops.size() > 1)
        drawn = outcome_for_draw(ops, tensored, engine.uniform(0.0, 1.0));
    return drawn.second == nullptr ? *drawn.first : *drawn.first + *drawn.second;
}

GateType pauli_gate(char letter)
{
    switch (letter) {
    case 'X':
        return X;
    case 'Y':
        return Y;
    default:
        return Z;
    }
}

void require_karus_matrices(const KarusMatrices& karus_matrices, const char* operation)
{
    if (karus_matrices.empty())
        throw std::runtime_error(fmt::format("{} needs quantum errors with karus matrices.", operation));
}

QuantumError pauli_error(char letter, double p, const KarusMatrix& pauli)
{
    QuantumError error(PauliOperatorMap{{std::string(1, letter), p}, {"I", 1.0 - p}});
    error.set_karus_matrices({scaled(identity, std::sqrt(1.0 - p)), scaled(pauli, std::sqrt(p))});
    return error;
}

} // namespace

QuantumError::QuantumError(const PauliOperatorMap& ops)
{
    if (ops.empty())
        throw std::runtime_error("quantum error ops is empty.");
    check_letters(ops);
    check_key_lengths(ops);
    check_weights(ops);
    m_qubit_num = ops.begin()->first.size();
    m_error_type = ERROR_OPS;
    m_error_ops = ops;
}

QuantumError::QuantumError(const KarusMatrices& karus_matrices)
{
    m_qubit_num = NoiseUtils::get_karus_error_qubit_num(karus_matrices);
    // An error acts on one or two qubits; other sizes would reach the driver
    // as nodes it cannot apply.
    const size_t entries = karus_matrices.front().size();
    if (entries != 4 && entries != 16)
        throw std::runtime_error("karus matrices size error");
    m_error_type = KARUS_MATRICES;
    m_karus_matrices = karus_matrices;
}

QCircuit QuantumError::error_circuit(const std::vector<size_t>& qubits) const
{
    if (m_error_type != ERROR_OPS)
        ZORVEX_THROW(std::runtime_error, "error_circuit needs a quantum error of ops, not of karus matrices.");
    if (qubits.size() != 1 && qubits.size() != 2)
        ZORVEX_THROW(std::runtime_error, "error_circuit takes one or two qubits, not " << qubits.size() << ".");
    const bool fits = m_qubit_num == 1 || (m_qubit_num == 2 && qubits.size() == 2);
    if (!fits)
        ZORVEX_THROW(std::runtime_error, "single gate quantum error qubits != 1.");

    // A one-qubit error on two qubits acts on each of them independently: the
    // string is drawn from the map tensored with itself.
    const bool on_each = m_qubit_num == 1 && qubits.size() == 2;
    // Every key has the error's qubit count, so the string fits the qubits.
    const std::string letters = sample_operator(m_error_ops, on_each);

    QCircuit circuit;
    for (size_t i = 0; i < letters.size(); ++i)
        if (letters[i] != 'I')
            circuit << QGateImplementation::getInstance().implement(pauli_gate(letters[i]), {qubits[i]}, {}, {});
    return circuit;
}

// The error reads bit i of its matrices as qubits[i]; the node reads bit j as
// its j-th smallest qubit, so a descending pair exchanges the two bits.
Karus QuantumError::error_karus(const std::vector<size_t>& qubits) const
{
    const bool descending_pair = qubits.size() == 2 && qubits[0] > qubits[1];
    if (!descending_pair || m_karus_matrices.empty() || m_karus_matrices.front().size() != 16)
        return Karus(qubits, m_karus_matrices);
    KarusMatrices exchanged;
    exchanged.reserve(m_karus_matrices.size());
    for (const auto& matrix : m_karus_matrices)
        exchanged.push_back(with_qubits_exchanged(matrix));
    return Karus(qubits, exchanged);
}

KarusMatrices QuantumError::two_qubit_karus_matrices() const
{
    return NoiseUtils::get_tensor_matrices(m_karus_matrices, m_karus_matrices);
}

QuantumError QuantumError::tensor(const QuantumError& other) const
{
    if (m_qubit_num != 1 || other.m_qubit_num != 1)
        throw std::runtime_error("tensor qubit num error");
    if (m_error_type != other.m_error_type)
        throw std::runtime_error("tensor error_type error");
    switch (m_error_type) {
    case ERROR_OPS:
        return QuantumError(NoiseUtils::tensor_map(m_error_ops, other.m_error_ops));
    case KARUS_MATRICES:
        // This error on bit 0, the first listed qubit: the low-order factor.
        return QuantumError(NoiseUtils::get_tensor_matrices(other.m_karus_matrices, m_karus_matrices));
    }
    ZORVEX_THROW(std::runtime_error, "NoiseOpType error.");
}

void QuantumError::tensor_inplace()
{
    switch (m_error_type) {
    case ERROR_OPS:
        *this = QuantumError(NoiseUtils::tensor_map(m_error_ops, m_error_ops));
        return;
    case KARUS_MATRICES:
        *this = QuantumError(NoiseUtils::get_tensor_matrices(m_karus_matrices, m_karus_matrices));
        return;
    }
    ZORVEX_THROW(std::runtime_error, "NoiseOpType error.");
}

// A Pauli-form error made from a map alone has no Kraus list; composing with
// it would silently drop it, so it is refused.
QuantumError QuantumError::compose(const QuantumError& other) const
{
    if (m_qubit_num != other.m_qubit_num)
        throw std::runtime_error("compose qubit num error");
    require_karus_matrices(m_karus_matrices, "compose");
    require_karus_matrices(other.m_karus_matrices, "compose");
    return QuantumError(get_compose_karus_matrices(m_karus_matrices, other.m_karus_matrices));
}

QuantumError QuantumError::expand(const QuantumError& other) const
{
    if (m_qubit_num != 1 || other.m_qubit_num != 1)
        throw std::runtime_error("expand qubit num error");
    require_karus_matrices(m_karus_matrices, "expand");
    require_karus_matrices(other.m_karus_matrices, "expand");
    return QuantumError(get_compose_karus_matrices(other.m_karus_matrices, m_karus_matrices));
}

void QuantumError::compose_inplace()
{
    require_karus_matrices(m_karus_matrices, "compose_inplace");
    *this = QuantumError(get_compose_karus_matrices(m_karus_matrices, m_karus_matrices));
}

void QuantumError::expand_inplace()
{
    require_karus_matrices(m_karus_matrices, "expand_inplace");
    *this = QuantumError(get_compose_karus_matrices(m_karus_matrices, m_karus_matrices));
}

// ---------------------------------------------------------------- factories

QuantumError pauli_x_error(double p)
{
    check_probability(p, __func__);
    return pauli_error('X', p, pauli_x);
}

QuantumError pauli_y_error(double p)
{
    check_probability(p, __func__);
    return pauli_error('Y', p, pauli_y);
}

QuantumError pauli_z_error(double p)
{
    check_probability(p, __func__);
    return pauli_error('Z', p, pauli_z);
}

QuantumError depolarizing_error(double p)
{
    check_probability(p, __func__);
    const double pauli_weight = p / 4.0;
    const double identity_weight = 1.0 - 3.0 * pauli_weight;
    QuantumError error(
        PauliOperatorMap{{"X", pauli_weight}, {"Y", pauli_weight}, {"Z", pauli_weight}, {"I", identity_weight}});
    // The Kraus weights are the map's, so both forms describe one channel.
    const double pauli_factor = std::sqrt(pauli_weight);
    error.set_karus_matrices({scaled(identity, std::sqrt(identity_weight)), scaled(pauli_x, pauli_factor),
                              scaled(pauli_y, pauli_factor), scaled(pauli_z, pauli_factor)});
    return error;
}

QuantumError amplitude_damping_error(double gamma)
{
    check_probability(gamma, __func__);
    return QuantumError(KarusMatrices{{1, 0, 0, std::sqrt(1.0 - gamma)}, {0, std::sqrt(gamma), 0, 0}});
}

QuantumError phase_damping_error(double lambda)
{
    check_probability(lambda, __func__);
    return pauli_z_error((1.0 - std::sqrt(1.0 - lambda)) / 2.0);
}

QuantumError decoherence_error(double T1, double T2, double t)
{
    const bool times = std::isfinite(T1) && std::isfinite(T2) && std::isfinite(t) && T1 > 0.0 && T2 > 0.0 && t >= 0.0;
    const double dephasing_rate = 1.0 / T2 - 1.0 / (2.0 * T1);
    if (!times || !(dephasing_rate >= 0.0))
        ZORVEX_THROW(std::runtime_error, fmt::format("decoherence_error needs T1 > 0, T2 > 0, t >= 0 and 1/T2 - "
                                                     "1/(2 T1) >= 0, not T1 {}, T2 {}, t {}.",
                                                     T1, T2, t));
    const double p_amp = -std::expm1(-t / T1);
    const double p_phase = -std::expm1(-t * dephasing_rate) / 2.0;
    const KarusMatrix a0{1, 0, 0, std::sqrt(1.0 - p_amp)};
    const KarusMatrix a1{0, std::sqrt(p_amp), 0, 0};
    const KarusMatrix b0 = scaled(identity, std::sqrt(1.0 - p_phase));
    const KarusMatrix b1 = scaled(pauli_z, std::sqrt(p_phase));
    // Not simplified: zero operators (all but the first at t = 0) stay.
    return QuantumError(KarusMatrices{a0 * b0, a0 * b1, a1 * b0, a1 * b1});
}

} // namespace Zorvex3
