#pragma once
// Rewrites every gate of a circuit into a chip's basic gate set through the
// standard equivalence rules: one rule-chain search per run, then each gate
// replaced by its chain's output. Lists of more than 2000 gates are cut into
// chunks translated on threads of their own and joined back in order.
//
// Two roads:
//  - operate on a circuit DAG (the pass list's road): each gate becomes its
//    chain's output and nothing else changes;
//  - merage_and_translation on a gate list into a program (the final step of
//    the public transpile forms): at any level but 0 it also merges every run
//    of one-qubit gates on a qubit into one U4 gate, translated by U4's chain.
//
// BARRIER, Measure, ECHO and IDLE pass through untranslated. The pass keeps no
// run state: one object may serve any number of runs, also at once.
#include <cstddef>
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"
#include "Transpiler/Framework/TranspilationPass.h"
#include "Transpiler/Translation/EquivalenceLibrary.h"
#include "Transpiler/Translation/RPhiForm.h"

namespace Zorvex3 {

/// The gate kinds of basic gate names (as in the gate-name table, "RPhi"
/// included), in order, repeats kept; the first name not in the table throws
/// "<name> not supported by the basic_gates".
std::vector<GateType> basic_gate_types(const std::vector<std::string>& names);

/// A gate list as merage_and_translation takes it: the gates through
/// handle_control, their kinds, the highest qubit any of them uses (0 for
/// none) and how many have a kind above CZ.
struct TranslationInput {
    std::vector<QGate> gates;
    std::unordered_set<GateType> present;
    size_t max_qubit = 0;
    size_t heavy_count = 0;
};

class BasicTranslationPass : public TranspilationPass {
public:
    /// Loads the standard equivalence rules.
    BasicTranslationPass(const std::string& name, int pass_level);

    /// A one-qubit gate with one control becomes a two-qubit kind: X, Z, P
    /// and U4 the new gates CNOT, CZ, CP and CU on [control, target] (dagger
    /// flag kept); the other one-qubit kinds keep their control and take their
    /// singly-controlled kind (40 to 54). Gates without controls, and kinds
    /// without a controlled form, stay as they are. More than two qubits in
    /// all throw "BasicTranslationPass only supports one and two qubit gates.".
    void handle_control(QGate& gate) const;

    /// The gates through handle_control, with what merage_and_translation
    /// needs to know of them, gathered in one walk.
    TranslationInput prepare_translation(std::vector<QGate> gates) const;

    /// Translates the DAG in place into the parameter's basic gate types; an
    /// empty list leaves the DAG alone. The new nodes have no edges: a later
    /// user of edges calls build(). On any failure the DAG keeps its gates.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// Always throws: this form is deprecated.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;

    /// Translates the DAG's gates on several qubits into `out`, copies its
    /// one-qubit gates unchanged and writes Measure gates as measurements; the
    /// DAG is not changed. Measure and BARRIER are appended to `basic`.
    void operate(DAGQCircuit& dag, QProg& out, std::vector<GateType>& basic) const;

    /// Merges the one-qubit gates of a plain program into U4 gates,
    /// translated into `basic`; gates on several qubits and the other
    /// elements end the runs on their qubits and stay as they are.
    void optimization_q1_gate(QProg& prog, const std::vector<GateType>& basic) const;

    /// Translates `gates` (already through handle_control) into `basic`,
    /// appending to `out`.
    ///  - present: the kind of every gate in `gates`; U4 is added when merging.
    ///  - max_qubit: the highest qubit any gate uses (0 for none).
    ///  - heavy_count: how many gates have a kind above CZ.
    ///  - level: 0 translates only; any other level also merges one-qubit runs.
    /// An empty `basic` copies the gates unchanged, measurements as gates.
    /// Runs in up to twenty chunks when heavy_count exceeds 2000 or the list
    /// 20000 gates; a merged run never crosses a chunk boundary.
    void merage_and_translation(std::vector<QGate>& gates, QProg& out, std::unordered_set<GateType>& present,
                                size_t max_qubit, size_t heavy_count, const int& level,
                                const std::vector<GateType>& basic) const;

    /// The compensation form, for chips that take RPhi and CZ. A `basic`
    /// holding both takes the RPhi road: the gates are translated towards
    /// {CZ, U4}, every U4 is split into RZ, X1 and X, and those become RPhi
    /// gates with the Z rotations tracked as phases (decompose_to_RPhi), each
    /// CZ taking its pair's compensation angles off them while
    /// `has_compensation` holds. Any other `basic` takes the plain road. An
    /// empty `basic` writes nothing. Runs in at most four chunks; the phases
    /// are only ever touched by the calling thread, in gate order.
    void merage_and_translation(std::vector<QGate>& gates, QProg& out, std::unordered_set<GateType>& present,
                                size_t max_qubit, size_t heavy_count, int level, const std::vector<GateType>& basic,
                                const CompensationAngles& compensation, const bool& has_compensation) const;

    /// The same road with U3 in place of U4, taken when `basic` holds RPHI
    /// and RZ. `out` receives the gates at the {CZ, U3} level, `rphi_out`
    /// their RPhi form; measurements, BARRIER, ECHO and IDLE go to both (off
    /// the road `out` gets the plain translation and `rphi_out` only those).
    /// Returns the chip instruction JSON of `rphi_out` for a chip with these
    /// times and CZ groups (strict layering when there are groups), or "" for
    /// an empty `basic`. `unused_time` is accepted for callers and not read.
    std::string merage_and_translation_to_json(std::vector<QGate>& gates, QProg& out, QProg& rphi_out,
                                               std::unordered_set<GateType>& present, size_t max_qubit,
                                               size_t heavy_count, int level, const std::vector<GateType>& basic,
                                               const CompensationAngles& compensation, const bool& has_compensation,
                                               int rphi_time, int cz_time, int echo_time, int unused_time,
                                               const std::map<std::pair<size_t, size_t>, int>& cz_pair_group) const;

    const EquivalenceLibrary& library() const { return m_library; }

private:
    /// The chains towards `basic` with the pass-through kinds added, for the
    /// kinds of `gates` after handle_control, which it applies in place.
    RuleChains prepare_gates(std::vector<QGate>& gates, std::vector<GateType> basic) const;

    EquivalenceLibrary m_library;
};

/// A U4 gate on the qubit equal to the 2x2 unitary, global phase included.
QGate matrix_to_u4(size_t qubit, const Eigen::Matrix2cd& matrix);
/// A U3 gate on the qubit equal to the 2x2 unitary up to a global phase.
QGate matrix_to_u3(size_t qubit, const Eigen::Matrix2cd& matrix);

} // namespace Zorvex3
