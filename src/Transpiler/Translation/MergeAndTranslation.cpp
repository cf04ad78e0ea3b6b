// The program road of the translation pass: translation into the basic gates
// with one-qubit runs merged into U4 gates.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <variant>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"
#include "OneQubitRunMerge.h"
#include "TranslationChunks.h"
#include "TranslationRoads.h"
#include "Transpiler/Framework/MeasureGate.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

namespace {

/// Parallel chunks run when more gates than this lie above CZ ...
constexpr size_t heavy_limit = 2000;
/// ... or when the list holds more than this many gates.
constexpr size_t gate_limit = 20000;
constexpr size_t max_chunks = 20;
constexpr size_t gates_per_source = 10;

/// The plain road's sink: chain outputs as they are, flushed products as the
/// chain output of the run's gate (U4, or U3 on the JSON road); where the
/// gates go is left to put().
class PlainSink : public TranslationSink {
public:
    PlainSink(const RuleChains& chains, OneQubitGateMaker make_run_gate)
        : m_chains(chains), m_make_run_gate(make_run_gate)
    {
    }

    void pass_through(const QGate& gate) override { put(QGate(gate)); }
    void one_qubit(const QGate& gate) override { put_all(apply_rule_chain(m_chains, gate)); }
    void unmerged(std::vector<QGate>&& gates) override { put_all(std::move(gates)); }
    void flushed(size_t qubit, const Eigen::Matrix2cd& product) override
    {
        put_all(apply_rule_chain(m_chains, m_make_run_gate(qubit, product)));
    }
    void merged(QGate&& gate) override { put(std::move(gate)); }

protected:
    virtual void put(QGate&& gate) = 0;

private:
    void put_all(std::vector<QGate>&& gates)
    {
        for (auto& gate : gates)
            put(std::move(gate));
    }

    const RuleChains& m_chains;
    OneQubitGateMaker m_make_run_gate;
};

/// Straight into the output program; a Measure gate becomes a measurement.
class ProgramSink : public PlainSink {
public:
    ProgramSink(const RuleChains& chains, OneQubitGateMaker make_run_gate, QProg& out)
        : PlainSink(chains, make_run_gate), m_out(out)
    {
    }

protected:
    void put(QGate&& gate) override { append_operation(m_out, std::move(gate)); }

private:
    QProg& m_out;
};

/// Into a chunk's own list; measurements stay gates until the join.
class ListSink : public PlainSink {
public:
    ListSink(const RuleChains& chains, OneQubitGateMaker make_run_gate, std::vector<QGate>& list)
        : PlainSink(chains, make_run_gate), m_list(list)
    {
    }

protected:
    void put(QGate&& gate) override { m_list.push_back(std::move(gate)); }

private:
    std::vector<QGate>& m_list;
};

void append_unchanged(const std::vector<QGate>& gates, QProg& out)
{
    for (const auto& gate : gates)
        out << gate;
}

/// The chunks' lists in chunk order; Measure gates become measurements.
void join_chunks(std::vector<std::vector<QGate>>& lists, QProg& out)
{
    for (auto& list : lists)
        for (auto& gate : list)
            append_operation(out, std::move(gate));
}

std::vector<size_t> element_qubits(const ProgElement& element)
{
    return std::visit([](const auto& node) { return node.qubits(); }, element);
}

/// The highest qubit the elements use; 0 when they use none.
size_t highest_qubit(const std::vector<ProgElement>& elements)
{
    size_t highest = 0;
    for (const auto& element : elements)
        for (const size_t qubit : element_qubits(element))
            highest = std::max(highest, qubit);
    return highest;
}

} // namespace

bool runs_in_chunks(size_t heavy_count, size_t n)
{
    return heavy_count > heavy_limit || n > gate_limit;
}

std::vector<GateType> with_pass_through_kinds(std::vector<GateType> basic)
{
    basic.insert(basic.end(), {Measure, BARRIER, ECHO, IDLE});
    return basic;
}

std::vector<std::vector<QGate>> walk_in_chunks(const OneQubitRunMerge& walk, const std::vector<QGate>& gates,
                                               size_t max_qubit, size_t k, const ChunkSinkMaker& make_sink)
{
    const size_t n = gates.size();
    const QGate* data = gates.data();
    return run_chunks(k, [&](size_t i) {
        const auto [begin, end] = chunk_range(n, k, i);
        MergeState state(max_qubit);
        state.result.reserve(gates_per_source * (end - begin));
        const auto sink = make_sink(state.result);
        walk.walk(data + begin, data + end, state, *sink);
        return std::move(state.result);
    });
}

void translate_plain(const std::vector<QGate>& gates, QProg& out, const RuleChains& chains, bool merge,
                     size_t max_qubit, size_t heavy_count, size_t max_chunks, OneQubitGateMaker make_run_gate)
{
    const OneQubitRunMerge walk(chains, merge);
    const size_t n = gates.size();
    if (!runs_in_chunks(heavy_count, n)) {
        MergeState state(max_qubit);
        ProgramSink sink(chains, make_run_gate, out);
        walk.walk(gates.data(), gates.data() + n, state, sink);
        return;
    }
    const size_t k = std::max<size_t>(1, std::min(n, max_chunks));
    auto lists = walk_in_chunks(walk, gates, max_qubit, k, [&](std::vector<QGate>& list) {
        return std::make_unique<ListSink>(chains, make_run_gate, list);
    });
    join_chunks(lists, out);
}

QGate matrix_to_u4(size_t qubit, const Eigen::Matrix2cd& matrix)
{
    return u4_gate(qubit, matrix);
}

QGate matrix_to_u3(size_t qubit, const Eigen::Matrix2cd& matrix)
{
    return QGateImplementation::getInstance().implement(U3, {qubit}, {}, u3_parameters(matrix));
}

void BasicTranslationPass::merage_and_translation(std::vector<QGate>& gates, QProg& out,
                                                  std::unordered_set<GateType>& present, size_t max_qubit,
                                                  size_t heavy_count, const int& level,
                                                  const std::vector<GateType>& basic) const
{
    const bool merge = level != 0;
    if (basic.empty()) {
        append_unchanged(gates, out);
        return;
    }
    if (merge)
        present.insert(U4);
    const RuleChains chains = m_library.basic_search(present, with_pass_through_kinds(basic));
    translate_plain(gates, out, chains, merge, max_qubit, heavy_count, max_chunks, matrix_to_u4);
}

void BasicTranslationPass::optimization_q1_gate(QProg& prog, const std::vector<GateType>& basic) const
{
    if (prog.kind() != QProg::PLAIN_PROG)
        throw std::runtime_error("optimization_q1_gate works on plain programs only");
    const std::vector<ProgElement> elements = prog.flatten_operations();
    const RuleChains chains = m_library.basic_search({U4}, basic);

    QProg rebuilt;
    MergeState state(highest_qubit(elements));
    ProgramSink sink(chains, matrix_to_u4, rebuilt);
    for (const auto& element : elements) {
        const auto* gate = std::get_if<QGate>(&element);
        if (gate != nullptr && gate->qubits_num() == 1 && is_unitary_kind(gate->gate_type())) {
            OneQubitRunMerge::absorb(state, gate->qubits()[0], gate->matrix(true));
            continue;
        }
        // Everything else ends the runs on its qubits; as on the other roads,
        // a product that is the identity stays pending past BARRIER, ECHO and IDLE.
        const bool pass_through = gate != nullptr && !is_unitary_kind(gate->gate_type());
        for (const size_t qubit : element_qubits(element))
            OneQubitRunMerge::flush(state, qubit,
                                    pass_through ? FlushRule::reset_when_emitted : FlushRule::reset_always, sink);
        rebuilt.append(element);
    }
    OneQubitRunMerge::flush_all(state, sink);
    prog = std::move(rebuilt);
}

} // namespace Zorvex3
