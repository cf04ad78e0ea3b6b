#pragma once
// Merging runs of one-qubit gates while translating a gate list: each qubit
// keeps the product of the one-qubit gates met since its last flush, and a
// flush hands that product on as one gate unless it is the identity up to a
// phase. A chunk of the list is walked with its own merge state; the roads of
// the translation pass differ only in what they make of what the walk emits,
// which a TranslationSink decides.
#include <cstddef>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/Translation/EquivalenceLibrary.h"

namespace Zorvex3 {

/// The merge state of one chunk, for the qubits 0 .. max_qubit.
struct MergeState {
    explicit MergeState(size_t max_qubit);

    /// The product of the gates absorbed since the qubit's last flush.
    std::vector<Eigen::Matrix2cd> pending;
    /// Whether any gate was absorbed since then.
    std::vector<bool> touched;
    /// The chunk's output when chunks run in parallel.
    std::vector<QGate> result;
};

/// What the walk emits, event by event.
class TranslationSink {
public:
    virtual ~TranslationSink() = default;
    /// BARRIER, Measure, ECHO or IDLE, as it is.
    virtual void pass_through(const QGate& gate) = 0;
    /// A one-qubit gate while merging is off.
    virtual void one_qubit(const QGate& gate) = 0;
    /// The chain output of a gate that is not on one qubit, merging off.
    virtual void unmerged(std::vector<QGate>&& gates) = 0;
    /// A qubit's pending product, not the identity up to a phase, at a flush.
    virtual void flushed(size_t qubit, const Eigen::Matrix2cd& product) = 0;
    /// A gate of a chain output that is not on one qubit, merging on; its
    /// qubits have just been flushed.
    virtual void merged(QGate&& gate) = 0;
};

/// Whether a flush that finds the identity (up to a phase) forgets the
/// product: always before a gate on several qubits, never before a
/// pass-through gate, whose qubit goes on extending the same product.
enum class FlushRule { reset_always, reset_when_emitted };

class OneQubitRunMerge {
public:
    OneQubitRunMerge(const RuleChains& chains, bool merge) : m_chains(chains), m_merge(merge) {}

    /// Translates gates [first, last) in order; with merging on, every qubit
    /// is flushed at the end, so a merged run never crosses a chunk boundary.
    void walk(const QGate* first, const QGate* last, MergeState& state, TranslationSink& sink) const;

    /// pending[q] = matrix × pending[q].
    static void absorb(MergeState& state, size_t qubit, const Eigen::Matrix2cd& matrix);
    static void flush(MergeState& state, size_t qubit, FlushRule rule, TranslationSink& sink);
    static void flush_all(MergeState& state, TranslationSink& sink);

private:
    void walk_unitary(const QGate& gate, MergeState& state, TranslationSink& sink) const;

    const RuleChains& m_chains;
    bool m_merge;
};

} // namespace Zorvex3
