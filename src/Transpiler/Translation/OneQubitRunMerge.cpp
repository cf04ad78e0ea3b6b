/*
 * Translates a gate list while folding each qubit's consecutive one-qubit gates into one 2x2
 * product kept in a shared MergeState. walk takes the gates in order. Unitary gates go to
 * walk_unitary, which either absorbs one-qubit matrices or runs the rule chain and flushes the
 * qubits of each multi-qubit part before emitting it. Other gates flush their targets and pass
 * through. flush hands a product to the sink only when it lies at least identity_distance from the
 * identity.
 */
#include "OneQubitRunMerge.h"

#include <stdexcept>

#include <fmt/format.h>

#include "Transpiler/Framework/DAGQCircuit.h"
#include "Utils/Utils.h"

namespace Zorvex3 {

namespace {

/// Below this distance from the identity (phase ignored) a product emits nothing.
constexpr double identity_distance = 1e-12;

/// matrix(true) of a one-qubit gate; without controls the kind's own matrix
/// is that already, short of the dagger.
Eigen::Matrix2cd one_qubit_matrix(const QGate& gate)
{
    // A controlled gate needs the full expanded matrix; only a bare gate can use its kind's matrix
    // directly.
    if (!gate.control_qubits().empty())
        return gate.matrix(true);
    Eigen::Matrix2cd m = gate.matrix_not_expanded();
    if (gate.is_dagger())
        m.adjointInPlace();
    return m;
}

void require_merged_qubit(const MergeState& state, size_t qubit)
{
    // pending holds max_qubit + 1 entries, so with max_qubit 4 the qubits 0..4 pass and qubit 5
    // throws.
    if (qubit >= state.pending.size())
        throw std::out_of_range(
            fmt::format("qubit {} lies above the highest qubit {} given for merging", qubit, state.pending.size() - 1));
}

void reset(MergeState& state, size_t qubit)
{
    state.pending[qubit].setIdentity();
    state.touched[qubit] = false;
}

} // namespace

MergeState::MergeState(size_t max_qubit)
    : pending(max_qubit + 1, Eigen::Matrix2cd::Identity()), touched(max_qubit + 1, false)
{
}

void OneQubitRunMerge::absorb(MergeState& state, size_t qubit, const Eigen::Matrix2cd& matrix)
{
    require_merged_qubit(state, qubit);
    // The later gate multiplies on the left, so absorbing A and then B leaves B·A, which is A
    // applied first.
    state.pending[qubit] = matrix * state.pending[qubit];
    state.touched[qubit] = true;
}

void OneQubitRunMerge::flush(MergeState& state, size_t qubit, FlushRule rule, TranslationSink& sink)
{
    require_merged_qubit(state, qubit);
    // An untouched qubit still holds the identity, so there is nothing to emit.
    if (!state.touched[qubit])
        return;
    static const Eigen::MatrixXcd identity = Eigen::MatrixXcd::Identity(2, 2);
    if (Utils::matrix_distance_squared(state.pending[qubit], identity) >= identity_distance) {
        sink.flushed(qubit, state.pending[qubit]);
        reset(state, qubit);
    } else if (rule == FlushRule::reset_always) {
        reset(state, qubit);
    }
}

void OneQubitRunMerge::flush_all(MergeState& state, TranslationSink& sink)
{
    // Each qubit either emits and resets or resets under reset_always, so every qubit ends as an
    // untouched identity.
    for (size_t qubit = 0; qubit < state.pending.size(); ++qubit)
        flush(state, qubit, FlushRule::reset_always, sink);
}

void OneQubitRunMerge::walk(const QGate* first, const QGate* last, MergeState& state, TranslationSink& sink) const
{
    for (const QGate* gate = first; gate != last; ++gate) {
        if (is_unitary_kind(gate->gate_type())) {
            walk_unitary(*gate, state, sink);
            continue;
        }
        // Flushing first makes the pending product reach the sink ahead of the measurement or
        // barrier.
        if (m_merge)
            for (const size_t qubit : gate->target_qubits())
                flush(state, qubit, FlushRule::reset_when_emitted, sink);
        sink.pass_through(*gate);
    }
    if (m_merge)
        flush_all(state, sink);
}

void OneQubitRunMerge::walk_unitary(const QGate& gate, MergeState& state, TranslationSink& sink) const
{
    // With merging on, one-qubit gates bypass the rule chain; only their matrix is kept.
    if (gate.qubits_num() == 1) {
        if (m_merge)
            absorb(state, gate.qubits()[0], one_qubit_matrix(gate)); // the dagger flag is in the matrix
        else
            sink.one_qubit(gate);
        return;
    }
    // The chain's output can contain one-qubit parts, which are merged like any other one-qubit
    // gate.
    auto translated = apply_rule_chain(m_chains, gate);
    if (!m_merge) {
        sink.unmerged(std::move(translated));
        return;
    }
    for (auto& part : translated) {
        if (part.qubits_num() == 1) {
            absorb(state, part.qubits()[0], one_qubit_matrix(part));
            continue;
        }
        // Flushing the part's qubits first keeps their earlier one-qubit products ahead of it in
        // the output.
        for (const size_t qubit : part.qubits())
            flush(state, qubit, FlushRule::reset_always, sink);
        sink.merged(std::move(part));
    }
}

} // namespace Zorvex3
