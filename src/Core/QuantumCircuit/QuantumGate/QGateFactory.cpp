#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {

// The caller's lists are only read: the gate copies the values it needs into
// its own lists, so a reader can fill the same two lists for every gate.
using MakeFunction = QGate (*)(const GateMaker&, const std::vector<size_t>&, const std::vector<double>&);

/// One row of the creator table: the kind made, how many qubits and parameters
/// it reads from the front of the caller's lists, and how it is built.
struct GateMaker {
    GateType kind;
    size_t qubit_count;
    size_t param_count;
    MakeFunction make;
    const std::string* name = nullptr; ///< the row's key
};

namespace {

QGate implement(GateType kind, const std::vector<size_t>& targets, const std::vector<size_t>& controls,
                const std::vector<double>& params)
{
    return QGateImplementation::getInstance().implement(kind, targets, controls, params);
}

/// The first `count` of `values`.
template <typename T> std::vector<T> front_part(const std::vector<T>& values, size_t count)
{
    return std::vector<T>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
}

/// Every qubit read is a target; no controls.
QGate make_plain(const GateMaker& row, const std::vector<size_t>& qubits, const std::vector<double>& params)
{
    // Readers pass exactly what the name reads; longer lists are cut to it.
    if (qubits.size() == row.qubit_count && params.size() == row.param_count)
        return implement(row.kind, qubits, {}, params);
    return implement(row.kind, front_part(qubits, row.qubit_count), {}, front_part(params, row.param_count));
}

/// CRX, CRY, CRZ: the rotation on q1, then q0 added as a control without the
/// target-against-control check.
QGate make_controlled_rotation(const GateMaker& row, const std::vector<size_t>& qubits,
                               const std::vector<double>& params)
{
    return implement(row.kind, {qubits[1]}, {}, {params[0]}).add_control(qubits[0]);
}

QGate make_toffoli(const GateMaker& row, const std::vector<size_t>& qubits, const std::vector<double>&)
{
    return implement(row.kind, {qubits[2]}, {qubits[0], qubits[1]}, {});
}

/// IDLE carries a whole duration: the parameter truncated towards zero.
QGate make_idle(const GateMaker& row, const std::vector<size_t>& qubits, const std::vector<double>& params)
{
    const double duration = params[0];
    // Only values an unsigned 64-bit integer can hold convert without undefined behaviour.
    if (!(duration > -1.0 && duration < 18446744073709551616.0))
        ZORVEX_THROW(std::runtime_error, "IDLE duration must lie in [0, 2^64), got " << duration);
    const auto whole = static_cast<std::uint64_t>(duration);
    return implement(row.kind, {qubits[0]}, {}, {static_cast<double>(whole)});
}

const std::unordered_map<std::string, GateMaker>& creator_table()
{
    static const std::unordered_map<std::string, GateMaker> table = [] {
        std::unordered_map<std::string, GateMaker> rows = {
            {"H", {H, 1, 0, make_plain}},
            {"T", {T, 1, 0, make_plain}},
            {"S", {S, 1, 0, make_plain}},
            {"X", {X, 1, 0, make_plain}},
            {"Y", {Y, 1, 0, make_plain}},
            {"Z", {Z, 1, 0, make_plain}},
            {"I", {I, 1, 0, make_plain}},
            {"X1", {X1, 1, 0, make_plain}},
            {"Y1", {Y1, 1, 0, make_plain}},
            {"Z1", {Z1, 1, 0, make_plain}},
            {"ECHO", {ECHO, 1, 0, make_plain}},
            {"IDLE", {IDLE, 1, 1, make_idle}},
            {"P", {P, 1, 1, make_plain}},
            {"RX", {RX, 1, 1, make_plain}},
            {"RY", {RY, 1, 1, make_plain}},
            {"RZ", {RZ, 1, 1, make_plain}},
            {"U1", {U1, 1, 1, make_plain}},
            {"U2", {U2, 1, 2, make_plain}},
            {"RPHI", {RPHI, 1, 2, make_plain}},
            {"U3", {U3, 1, 3, make_plain}},
            {"U4", {U4, 1, 4, make_plain}},
            {"CRX", {RX, 2, 1, make_controlled_rotation}},
            {"CRY", {RY, 2, 1, make_controlled_rotation}},
            {"CRZ", {RZ, 2, 1, make_controlled_rotation}},
            {"CNOT", {CNOT, 2, 0, make_plain}},
            {"CZ", {CZ, 2, 0, make_plain}},
            {"SWAP", {SWAP, 2, 0, make_plain}},
            {"ISWAP", {ISWAP, 2, 0, make_plain}},
            {"SQISWAP", {SQISWAP, 2, 0, make_plain}},
            {"MS", {MS, 2, 0, make_plain}},
            {"CP", {CP, 2, 1, make_plain}},
            {"RXX", {RXX, 2, 1, make_plain}},
            {"RYY", {RYY, 2, 1, make_plain}},
            {"RZZ", {RZZ, 2, 1, make_plain}},
            {"RZX", {RZX, 2, 1, make_plain}},
            {"CU", {CU, 2, 4, make_plain}},
            {"TOFFOLI", {X, 3, 0, make_toffoli}},
        };
        for (auto& [name, row] : rows)
            row.name = &name;
        return rows;
    }();
    return table;
}

} // namespace

QGate create_gate(const std::string& name, const std::vector<size_t>& qubits, const std::vector<double>& params)
{
    const GateMaker* row = find_gate_maker(name);
    if (row == nullptr)
        ZORVEX_THROW(std::runtime_error, "create_gate: unknown gate name \"" << name << "\"");
    return create_gate(*row, qubits, params);
}

const GateMaker* find_gate_maker(const std::string& name)
{
    const auto& table = creator_table();
    const auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

QGate create_gate(const GateMaker& maker, const std::vector<size_t>& qubits, const std::vector<double>& params)
{
    if (qubits.size() < maker.qubit_count || params.size() < maker.param_count)
        ZORVEX_THROW(std::runtime_error, "create_gate: gate " << *maker.name << " needs " << maker.qubit_count
                                                              << " qubits and " << maker.param_count
                                                              << " parameters, got " << qubits.size() << " and "
                                                              << params.size());
    return maker.make(maker, qubits, params);
}

QGate QOracle(const std::vector<size_t>& qubits, const Eigen::MatrixXcd& matrix)
{
    return QGate(matrix, qubits);
}

QGate u4_gate(size_t qubit, const Eigen::Matrix2cd& m)
{
    return implement(U4, {qubit}, {}, u4_parameters(m));
}

} // namespace Zorvex3
