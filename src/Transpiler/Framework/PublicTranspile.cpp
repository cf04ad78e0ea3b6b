// The public transpile forms: argument checks, the pass list over one DAG per
// piece of the program, and the final translation into the chip's gates.
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <variant>

#include "Core/QuantumCircuit/UnexpectedIndex.h"
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Layout/InitialMappingChecks.h"
#include "Transpiler/Layout/LayoutRestoration.h"
#include "Transpiler/Translation/BasicTranslationPass.h"

namespace Zorvex3 {

namespace {

using Layout = std::unordered_map<int, int>;

bool is_branch_or_loop(const QProg& program)
{
    return program.kind() == QProg::BRANCH_PROG || program.kind() == QProg::WHILE_PROG;
}

/// Whether a program cannot go into one DAG: a branch or loop program, or a
/// plain one holding either or a Kraus node at any depth of nested plain
/// programs. Walked in place, without recursion.
bool needs_pieces(const QProg& program)
{
    if (program.is_control_flow())
        return true;
    std::vector<const QProg*> open{&program};
    while (!open.empty()) {
        const QProg* current = open.back();
        open.pop_back();
        for (const auto& element : current->elements()) {
            if (std::holds_alternative<Karus>(element))
                return true;
            if (const auto* nested = std::get_if<QProg>(&element))
                open.push_back(nested);
        }
    }
    return false;
}

/// Every gate and measurement of a program, arms and bodies included, in
/// program order, as one plain program.
QProg all_operations(const QProg& program)
{
    QProg gathered;
    std::vector<std::pair<const QProg*, size_t>> open{{&program, 0}};
    while (!open.empty()) {
        auto& [current, next] = open.back();
        if (next == current->elements().size()) {
            open.pop_back();
            continue;
        }
        const auto& element = current->elements()[next++];
        if (const auto* nested = std::get_if<QProg>(&element))
            open.emplace_back(nested, 0);
        else if (!std::holds_alternative<Karus>(element))
            gathered.append(element);
    }
    return gathered;
}

void append_elements(QProg& to, const QProg& from)
{
    for (const auto& element : from.elements())
        to.append(element);
}

/// What one public call fixes for every piece of the program it transpiles.
class PublicRun {
public:
    PublicRun(Transpiler& driver, const std::vector<std::vector<int>>& topology, int level, std::vector<GateType> basic,
              const CompensationAngles* compensation)
        : m_driver(driver), m_topology(topology), m_level(level), m_basic(std::move(basic)),
          m_compensation(compensation)
    {
        // Building the pass loads the whole rule table: only when it translates.
        if (!m_basic.empty())
            m_translation.emplace("default", 1);
    }

    bool on_chip() const { return !m_topology.empty(); }

    /// The pass list over the DAG, then the translation of its gates.
    QProg run(DAGQCircuit& dag)
    {
        passes(dag);
        return translate(dag);
    }

    void passes(DAGQCircuit& dag)
    {
        const std::string routing = m_level == 0 || m_level == 1 ? "default" : "decay";
        m_driver.transpile(dag, m_topology, "default", "default", routing, "default", "default", "default", m_level,
                           m_basic);
    }

    /// One run of plain elements from `layout` back to it (on a chip).
    QProg run_piece(const QProg& piece, const Layout& layout)
    {
        DAGQCircuit dag;
        dag.from_qprog(piece, false, false);
        if (!on_chip())
            return run(dag);
        dag.m_qubit_mapping = layout;
        passes(dag);
        for (auto& swap : swaps_to_layout(dag.m_qubit_mapping, layout, m_topology))
            dag.append(std::move(swap));
        return translate(dag);
    }

private:
    QProg translate(const DAGQCircuit& dag) const
    {
        if (m_basic.empty())
            return dag.to_qprog();
        TranslationInput input = m_translation->prepare_translation(dag.gate_list());
        QProg result;
        if (m_compensation == nullptr)
            m_translation->merage_and_translation(input.gates, result, input.present, input.max_qubit,
                                                  input.heavy_count, m_level, m_basic);
        else
            m_translation->merage_and_translation(input.gates, result, input.present, input.max_qubit,
                                                  input.heavy_count, m_level, m_basic, *m_compensation,
                                                  !m_compensation->empty());
        return result;
    }

    Transpiler& m_driver;
    const std::vector<std::vector<int>>& m_topology;
    int m_level;
    std::vector<GateType> m_basic;
    const CompensationAngles* m_compensation;
    std::optional<BasicTranslationPass> m_translation;
};

/// The piece-by-piece road; every piece starts from `layout` and ends there.
class PieceRoad {
public:
    PieceRoad(PublicRun& run, Layout layout) : m_run(run), m_layout(std::move(layout)) {}

    QProg program(const QProg& prog) { return is_branch_or_loop(prog) ? control_flow(prog) : plain(prog); }

private:
    QProg plain(const QProg& prog)
    {
        QProg result;
        QProg pending;
        const auto flush = [&] {
            if (pending.elements().empty())
                return;
            append_elements(result, m_run.run_piece(pending, m_layout));
            pending = QProg();
        };
        for (const auto& element : prog.flatten_operations()) {
            if (const auto* nested = std::get_if<QProg>(&element)) {
                flush();
                result << control_flow(*nested);
            } else if (const auto* karus = std::get_if<Karus>(&element)) {
                if (m_run.on_chip())
                    throw std::runtime_error("transpile: a Kraus-operator node cannot be routed on a chip topology");
                flush();
                result << *karus;
            } else {
                pending.append(element);
            }
        }
        flush();
        return result;
    }

    /// The same structure and conditions, each arm or body transpiled; an
    /// element that is not a program is refused ("Unexpected index").
    QProg control_flow(const QProg& prog)
    {
        const auto& elements = prog.elements();
        QProg result;
        size_t i = 0;
        if (prog.kind() == QProg::WHILE_PROG) {
            result = QProg::create_while(*prog.while_condition(), arm(elements.at(0)));
            i = 1;
        } else {
            result = QProg::create_branch();
            const auto conditions = prog.branch_exps();
            for (; i < conditions.size() && i < elements.size(); ++i)
                result.add_condition_branch(conditions[i], arm(elements[i]));
            result.finished_branch();
        }
        for (; i < elements.size(); ++i)
            result << arm(elements[i]);
        result.set_total_time(prog.total_time());
        return result;
    }

    QProg arm(const ProgElement& element) { return program(arm_program<QProg>(element)); }

    PublicRun& m_run;
    Layout m_layout;
};

/// The layout every piece starts from: the caller's mapping, else the one
/// the pass list finds for all the program's gates, restricted to its qubits.
Layout piece_layout(PublicRun& run, const QProg& prog, const Layout& init_mapping)
{
    if (!run.on_chip() || !init_mapping.empty())
        return init_mapping;
    const QProg gathered = all_operations(prog);
    DAGQCircuit dag;
    dag.from_qprog(gathered, false, false);
    run.passes(dag);
    Layout layout;
    for (const size_t qubit : gathered.qubits())
        layout[static_cast<int>(qubit)] = dag.m_qubit_mapping.at(static_cast<int>(qubit));
    return layout;
}

} // namespace

QProg Transpiler::transpile(const QProg& prog, const std::vector<std::vector<int>>& topology,
                            const std::unordered_map<int, int>& init_mapping, const int& level,
                            const std::vector<std::string>& basic_gates)
{
    if (is_branch_or_loop(prog) && prog.elements().empty())
        return prog;
    PublicRun run(*this, topology, level, basic_gate_types(basic_gates), nullptr);
    if (!init_mapping.empty())
        check_public_init_mapping(prog, topology, init_mapping);
    if (needs_pieces(prog))
        return PieceRoad(run, piece_layout(run, prog, init_mapping)).program(prog);
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    dag.m_qubit_mapping = init_mapping;
    return run.run(dag);
}

QProg Transpiler::transpile(const QProg& prog, const ChipBackend& backend,
                            const std::unordered_map<int, int>& init_mapping, const int& level)
{
    if (prog.is_control_flow())
        throw std::runtime_error("transpile: a branch or loop program cannot become chip instructions, which hold no "
                                 "conditions");
    PublicRun run(*this, backend.topology, level, basic_gate_types(backend.basic_gates), &backend.compensate_angles);
    if (!init_mapping.empty())
        check_chip_init_mapping(prog, backend.topology, init_mapping);
    DAGQCircuit dag;
    dag.from_qprog(prog, false, false);
    dag.m_qubit_mapping = init_mapping;
    return run.run(dag);
}

} // namespace Zorvex3
