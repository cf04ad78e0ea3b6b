// The RPhi road of the translation pass: the compensation form of
// merage_and_translation and the JSON form beside it.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "OneQubitRunMerge.h"
#include "TranslationRoads.h"
#include "Transpiler/Framework/ChipBackend.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/MeasureGate.h"
#include "Transpiler/Translation/BasicTranslationPass.h"
#include "Transpiler/Translation/TranslationRules.h"

namespace Zorvex3 {

namespace {

/// The compensation form keeps to fewer chunks than the plain road.
constexpr size_t max_rphi_chunks = 4;

using GateSplitter = GateList (*)(const QGate&);

bool holds(const std::vector<GateType>& basic, GateType kind)
{
    return std::find(basic.begin(), basic.end(), kind) != basic.end();
}

/// The walk's output at the {CZ, U} level, U being U4 or U3: every one-qubit
/// gate becomes the U gate of its matrix (dagger flag included), so that a
/// serial run and a chunked one hand the same stream to the converter.
class LevelSink : public TranslationSink {
public:
    using Put = std::function<void(QGate&&)>;

    LevelSink(OneQubitGateMaker make_u, Put put) : m_make_u(make_u), m_put(std::move(put)) {}

    void pass_through(const QGate& gate) override { m_put(QGate(gate)); }
    void one_qubit(const QGate& gate) override { m_put(as_u(gate)); }
    void unmerged(std::vector<QGate>&& gates) override
    {
        for (auto& gate : gates)
            m_put(gate.qubits_num() == 1 ? as_u(gate) : std::move(gate));
    }
    // The U gate is basic on this road: its chain is empty.
    void flushed(size_t qubit, const Eigen::Matrix2cd& product) override { m_put(m_make_u(qubit, product)); }
    void merged(QGate&& gate) override { m_put(std::move(gate)); }

private:
    QGate as_u(const QGate& gate) const
    {
        const Eigen::Matrix2cd matrix = gate.matrix(true);
        return m_make_u(gate.qubits()[0], matrix);
    }

    OneQubitGateMaker m_make_u;
    Put m_put;
};

/// Turns the {CZ, U} level into the RPhi form on the calling thread, in gate
/// order: the one owner of the tracked phases of one call.
class RPhiConverter {
public:
    RPhiConverter(GateSplitter split, const CompensationAngles& compensation, bool has_compensation, size_t max_qubit,
                  QProg& rphi_out, QProg* level_out)
        : m_split(split), m_compensation(compensation), m_has_compensation(has_compensation),
          m_phase(max_qubit + 1, 0.0), m_rphi_out(rphi_out), m_level_out(level_out)
    {
    }

    void take(QGate&& gate)
    {
        if (m_level_out != nullptr)
            append_operation(*m_level_out, gate);
        if (!is_unitary_kind(gate.gate_type()))
            append_operation(m_rphi_out, std::move(gate));
        else if (gate.qubits_num() == 1)
            split(gate);
        else
            m_rphi_out << rphi_form(gate);
    }

private:
    /// A U gate as RZ, X1 and X: the RZ parts only move the phase.
    void split(const QGate& u)
    {
        for (const auto& part : m_split(u)) {
            QGate converted = rphi_form(part);
            if (part.gate_type() != RZ)
                m_rphi_out << std::move(converted);
        }
    }

    QGate rphi_form(const QGate& gate) { return decompose_to_RPhi(gate, m_phase, m_compensation, m_has_compensation); }

    GateSplitter m_split;
    const CompensationAngles& m_compensation;
    bool m_has_compensation;
    std::vector<double> m_phase;
    QProg& m_rphi_out;
    QProg* m_level_out;
};

void translate_rphi(const std::vector<QGate>& gates, const RuleChains& chains, bool merge, size_t max_qubit,
                    size_t heavy_count, OneQubitGateMaker make_u, RPhiConverter& converter)
{
    const OneQubitRunMerge walk(chains, merge);
    const size_t n = gates.size();
    if (!runs_in_chunks(heavy_count, n)) {
        MergeState state(max_qubit);
        LevelSink sink(make_u, [&converter](QGate&& gate) { converter.take(std::move(gate)); });
        walk.walk(gates.data(), gates.data() + n, state, sink);
        return;
    }
    // The chunks never touch the phases: the converter walks their lists
    // once every chunk has ended.
    const size_t k = std::max<size_t>(1, std::min(n, max_rphi_chunks));
    auto lists = walk_in_chunks(walk, gates, max_qubit, k, [make_u](std::vector<QGate>& list) {
        return std::make_unique<LevelSink>(make_u, [&list](QGate&& gate) { list.push_back(std::move(gate)); });
    });
    for (auto& list : lists)
        for (auto& gate : list)
            converter.take(std::move(gate));
}

/// Measurements, BARRIER, ECHO and IDLE among out's elements from `first` on.
void copy_pass_through(const QProg& out, size_t first, QProg& rphi_out)
{
    const auto& elements = out.elements();
    for (size_t i = first; i < elements.size(); ++i) {
        const auto* gate = std::get_if<QGate>(&elements[i]);
        if (std::holds_alternative<QMeasure>(elements[i]) || (gate != nullptr && !is_unitary_kind(gate->gate_type())))
            rphi_out.append(elements[i]);
    }
}

} // namespace

void BasicTranslationPass::merage_and_translation(std::vector<QGate>& gates, QProg& out,
                                                  std::unordered_set<GateType>& present, size_t max_qubit,
                                                  size_t heavy_count, int level, const std::vector<GateType>& basic,
                                                  const CompensationAngles& compensation,
                                                  const bool& has_compensation) const
{
    if (basic.empty())
        return;
    const bool merge = level != 0;
    const bool rphi_road = holds(basic, RPHI) && holds(basic, CZ);
    if (merge || rphi_road)
        present.insert(U4);
    const RuleChains chains =
        m_library.basic_search(present, with_pass_through_kinds(rphi_road ? std::vector<GateType>{CZ, U4} : basic));
    if (!rphi_road) {
        translate_plain(gates, out, chains, merge, max_qubit, heavy_count, max_rphi_chunks, matrix_to_u4);
        return;
    }
    RPhiConverter converter(translate_u4_to_x1_rz, compensation, has_compensation, max_qubit, out, nullptr);
    translate_rphi(gates, chains, merge, max_qubit, heavy_count, matrix_to_u4, converter);
}

std::string BasicTranslationPass::merage_and_translation_to_json(
    std::vector<QGate>& gates, QProg& out, QProg& rphi_out, std::unordered_set<GateType>& present, size_t max_qubit,
    size_t heavy_count, int level, const std::vector<GateType>& basic, const CompensationAngles& compensation,
    const bool& has_compensation, int rphi_time, int cz_time, int echo_time, int /*unused_time*/,
    const std::map<std::pair<size_t, size_t>, int>& cz_pair_group) const
{
    if (basic.empty())
        return "";
    const bool merge = level != 0;
    const bool rphi_road = holds(basic, RPHI) && holds(basic, RZ);
    if (merge || rphi_road)
        present.insert(U3);
    const RuleChains chains =
        m_library.basic_search(present, with_pass_through_kinds(rphi_road ? std::vector<GateType>{CZ, U3} : basic));
    if (rphi_road) {
        RPhiConverter converter(translate_u3_to_x1_rz, compensation, has_compensation, max_qubit, rphi_out, &out);
        translate_rphi(gates, chains, merge, max_qubit, heavy_count, matrix_to_u3, converter);
    } else {
        // A merged run still reaches `out` in the basic gates: through U3's chain.
        const size_t first = out.elements().size();
        translate_plain(gates, out, chains, merge, max_qubit, heavy_count, max_rphi_chunks, matrix_to_u3);
        copy_pass_through(out, first, rphi_out);
    }
    ChipBackend backend;
    backend.compensate_angles = compensation;
    backend.cz_pair_group = cz_pair_group;
    backend.rphi_time = rphi_time;
    backend.cz_time = cz_time;
    backend.echo_time = echo_time;
    return rphi_out.to_instruction(backend, 1, !cz_pair_group.empty());
}

} // namespace Zorvex3
