// The chip instruction JSON of a program in a chip's native operations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Core/QuantumCircuit/QProg.h"
#include "Transpiler/Framework/ChipBackend.h"

namespace Zorvex3 {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Only degrees() uses it, to turn a gate's radian parameters into the degrees the JSON carries.
constexpr double pi = 3.141592653589793;
/// The JSON holds every number as a 32-bit signed integer.
constexpr std::int64_t largest_time = std::numeric_limits<std::int32_t>::max();

// One time slice of the schedule. Its gates all start together, and it lasts as long as its
// slowest gate, so the next layer by number starts after it.
struct Layer {
    /// The gate kind that decides what may join it (strict layering).
    int type;
    // These point into the operations that to_instruction flattened, which stay alive until the
    // JSON is written.
    std::vector<const QGate*> gates;
    // This is set only for a strict CZ layer whose pair the backend groups; it stays -1 otherwise.
    int cz_group = -1;
    int duration = 0;
};

// These are the only kinds place() accepts, and every other kind throws. A BARRIER is accepted but
// only aligns qubits.
bool is_chip_kind(GateType kind)
{
    return kind == RPHI || kind == CZ || kind == BARRIER || kind == ECHO || kind == IDLE;
}

/// An IDLE lasts its parameter, truncated towards zero; one that the JSON's
/// integers cannot hold is refused rather than wrapped.
int idle_duration(const QGate& idle)
{
    const double length = idle.parameters().at(0);
    // The negated test also refuses NaN, whose comparisons are all false. For example, 2.9 passes
    // as 2, while 3e9 exceeds the largest int32 and throws.
    if (!(std::trunc(length) >= std::numeric_limits<std::int32_t>::min() && std::trunc(length) <= largest_time))
        throw std::runtime_error(
            fmt::format("to_instruction: the IDLE length {} does not fit a 32-bit integer", length));
    // The cast truncates towards zero, as the check did, so 2.9 becomes 2 and -0.5 becomes 0.
    return static_cast<int>(length);
}

/// An angle in degrees in [0, 360); a negative multiple of 360 stays -0.0.
double degrees(double radians)
{
    // fmod keeps the sign of its first argument, so a negative angle lands in (-360, 0] and is
    // shifted up. For example, -π/2 gives -90 and then 270, while 5π/2 gives 450 and then 90.
    const double d = std::fmod(radians * 180.0 / pi, 360.0);
    return d < 0.0 ? d + 360.0 : d;
}

/// Packs the gates into layers, each gate as early as its qubits allow.
class ChipLayering {
public:
    // Both per-qubit vectors are sized by the qubit count, so a qubit at or beyond it throws from
    // at(). Every qubit starts free at layer 0 and unmeasured.
    ChipLayering(const ChipBackend& backend, size_t qubit_count, bool strict)
        : m_backend(backend), m_strict(strict), m_next(qubit_count, 0), m_measured(qubit_count, false)
    {
    }

    // A measurement takes no layer. It is only recorded, and it bars later gates on its qubit.
    void measure(const QMeasure& measurement)
    {
        const size_t qubit = measurement.get_qubit();
        m_measurements.emplace_back(qubit, measurement.get_cbit().get_cbit_addr());
        m_measured.at(qubit) = true;
    }

    // A BARRIER is handled before the measured check, so one on a measured qubit is allowed. ECHO,
    // IDLE, and a non-strict RPHI go to the qubit's next layer whatever that layer's type.
    void place(const QGate& gate)
    {
        const GateType kind = gate.gate_type();
        if (!is_chip_kind(kind))
            throw std::runtime_error("to_instruction: The prog contains QGate other than RPHI and CZ");
        const auto qubits = gate.qubits();
        if (kind == BARRIER) {
            align(qubits);
            return;
        }
        refuse_measured(qubits);
        if (kind == CZ)
            place_cz(gate, qubits.at(0), qubits.at(1));
        else if (kind == RPHI && m_strict)
            place_strict_rphi(gate, qubits.at(0));
        else
            place_on_next(gate, qubits.at(0));
    }

    const std::map<size_t, Layer>& layers() const { return m_layers; }
    /// By classical bit, highest first; one bit's measurements in program order.
    std::vector<std::pair<size_t, size_t>> measurements_by_bit() const
    {
        // stable_sort keeps program order among equal bits. For example, (q0,c0),(q2,c1),(q3,c0)
        // becomes (q2,c1),(q0,c0),(q3,c0).
        auto sorted = m_measurements;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return sorted;
    }

private:
    /// A gate after a measurement of its qubit would run before that
    /// measurement on the chip, which measures everything at the end.
    void refuse_measured(const std::vector<size_t>& qubits) const
    {
        for (const size_t qubit : qubits)
            if (m_measured.at(qubit))
                throw std::runtime_error(fmt::format(
                    "to_instruction: a gate acts on qubit {} after its measurement, which the chip makes last", qubit));
    }

    // BARRIER never reaches here, so the default case is IDLE, whose length is its parameter.
    int duration_of(const QGate& gate) const
    {
        switch (gate.gate_type()) {
        case RPHI:
            return m_backend.rphi_time;
        case CZ:
            return m_backend.cz_time;
        case ECHO:
            return m_backend.echo_time;
        default:
            return idle_duration(gate);
        }
    }

    // try_emplace creates the layer only when the number is new. An existing layer keeps its type,
    // which the strict placers then overwrite themselves.
    Layer& layer_at(size_t number, int type) { return m_layers.try_emplace(number, Layer{type, {}}).first->second; }

    void put(Layer& layer, const QGate& gate)
    {
        layer.gates.push_back(&gate);
        layer.duration = std::max(layer.duration, duration_of(gate));
    }

    bool is_layer_of(size_t number, int type) const
    {
        const auto layer = m_layers.find(number);
        return layer != m_layers.end() && layer->second.type == type;
    }

    /// A barrier is not written: its qubits only start their next gates together.
    void align(const std::vector<size_t>& qubits)
    {
        // Every listed qubit moves to the latest next layer among them; for example, next layers 3
        // and 1 both become 3. An empty list changes nothing.
        size_t latest = 0;
        for (const size_t qubit : qubits)
            latest = std::max(latest, m_next.at(qubit));
        for (const size_t qubit : qubits)
            m_next[qubit] = latest;
    }

    void place_on_next(const QGate& gate, size_t qubit)
    {
        const size_t number = m_next.at(qubit);
        put(layer_at(number, gate.gate_type()), gate);
        m_next[qubit] = number + 1;
    }

    void place_strict_rphi(const QGate& gate, size_t qubit)
    {
        // This starts at the qubit's next free layer and skips only CZ layers. For example, from
        // layer 2, with layers 2 and 3 holding CZ, the gate lands in 4.
        size_t number = m_next.at(qubit);
        while (is_layer_of(number, CZ))
            ++number;
        Layer& layer = layer_at(number, RPHI);
        put(layer, gate);
        // A layer first made by ECHO or IDLE takes the RPHI type, so later strict CZ gates skip
        // it.
        layer.type = RPHI;
        m_next[qubit] = number + 1;
    }

    void place_cz(const QGate& gate, size_t a, size_t b)
    {
        // A CZ can start only when both qubits are free, so it starts at the later of their next
        // layers.
        size_t number = std::max(m_next.at(a), m_next.at(b));
        if (!m_strict) {
            put(layer_at(number, CZ), gate);
        } else {
            // The pair is looked up as (smaller, larger), so CZ(a, b) and CZ(b, a) find the same
            // group.
            const auto group = m_backend.cz_pair_group.find({std::min(a, b), std::max(a, b)});
            const bool grouped = group != m_backend.cz_pair_group.end();
            // This skips RPHI layers and, for a grouped pair, also CZ layers of another group. An
            // ungrouped pair may join any CZ layer, and either kind of pair may join an ECHO or
            // IDLE layer.
            while (is_layer_of(number, RPHI) ||
                   (is_layer_of(number, CZ) && grouped && m_layers.at(number).cz_group != group->second))
                ++number;
            Layer& layer = layer_at(number, CZ);
            if (grouped)
                layer.cz_group = group->second;
            layer.type = CZ;
            put(layer, gate);
        }
        // Both qubits become free only after the chosen layer, even if one of them was free
        // earlier.
        m_next[a] = m_next[b] = number + 1;
    }

    const ChipBackend& m_backend;
    bool m_strict;
    /// Per qubit, the first layer in which it is free.
    std::vector<size_t> m_next;
    std::vector<bool> m_measured;
    std::map<size_t, Layer> m_layers;
    /// (qubit, classical bit) in program order.
    std::vector<std::pair<size_t, size_t>> m_measurements;
};

// The sum is taken in 64 bits so the check itself cannot overflow; two layers of the largest int32
// each sum past it and throw. Every start time is a partial sum of this total, so it fits an int
// too.
std::int64_t sum_of_durations(const std::map<size_t, Layer>& layers)
{
    std::int64_t total = 0;
    for (const auto& entry : layers)
        total += entry.second.duration;
    if (total > largest_time)
        throw std::runtime_error(fmt::format("to_instruction: the total time {} does not fit a 32-bit integer", total));
    return total;
}

// Each gate becomes {kind: [qubit + offset, the kind's values..., start]}. An RPhi writes its
// second parameter before its first, both in degrees.
void write_gate(JsonWriter& writer, const QGate& gate, int offset, int start)
{
    const auto qubits = gate.qubits();
    const auto params = gate.parameters();
    const int q = static_cast<int>(qubits.at(0)) + offset;
    writer.StartObject();
    switch (gate.gate_type()) {
    case RPHI:
        writer.Key("RPhi");
        writer.StartArray();
        writer.Int(q);
        writer.Double(degrees(params.at(1)));
        writer.Double(degrees(params.at(0)));
        break;
    case CZ:
        writer.Key("CZ");
        writer.StartArray();
        writer.Int(q);
        writer.Int(static_cast<int>(qubits.at(1)) + offset);
        break;
    case ECHO:
        writer.Key("ECHO");
        writer.StartArray();
        writer.Int(q);
        break;
    default:
        writer.Key("IDLE");
        writer.StartArray();
        writer.Int(q);
        writer.Int(idle_duration(gate));
        break;
    }
    writer.Int(start);
    writer.EndArray();
    writer.EndObject();
}

// This is the highest qubit index plus one, not the number of distinct qubits. Qubits {0, 5} give
// 6, and no qubits give 0.
size_t qubit_count(const QProg& program)
{
    const auto qubits = program.qubits();
    return qubits.empty() ? 0 : *std::max_element(qubits.begin(), qubits.end()) + 1;
}

} // namespace

std::string QProg::to_instruction(const ChipBackend& backend, int offset, bool strict)
{
    // This is kept alive for the whole method because the layers hold pointers into it.
    const auto operations = flatten_operations();
    ChipLayering layering(backend, qubit_count(*this), strict);
    for (const auto& operation : operations) {
        if (const auto* gate = std::get_if<QGate>(&operation))
            layering.place(*gate);
        else if (const auto* measurement = std::get_if<QMeasure>(&operation))
            layering.measure(*measurement);
        else
            throw std::runtime_error(
                "prog_to_instruction: The input prog contains operations other than QGate and QMeasure");
    }
    // The total is computed before any output, so an overlong schedule throws without writing
    // anything. It also closes the Measure entry.
    const std::int64_t total = sum_of_durations(layering.layers());

    rapidjson::StringBuffer text;
    JsonWriter writer(text);
    writer.StartArray();
    // Layers are visited in ascending number, each starting where the previous one ended. For
    // example, durations 30 and 60 give starts 0 and 30 and a total of 90.
    int start = 0;
    for (const auto& entry : layering.layers()) {
        for (const QGate* gate : entry.second.gates)
            write_gate(writer, *gate, offset, start);
        start += entry.second.duration;
    }
    // The last array entry is {"Measure": [[qubits, highest classical bit first], total]}.
    writer.StartObject();
    writer.Key("Measure");
    writer.StartArray();
    writer.StartArray();
    for (const auto& measured : layering.measurements_by_bit())
        writer.Int(static_cast<int>(measured.first) + offset);
    writer.EndArray();
    writer.Int(static_cast<int>(total));
    writer.EndArray();
    writer.EndObject();
    writer.EndArray();
    // This is stored only after the JSON is complete, so a throw earlier leaves it unchanged.
    m_total_time = total;
    return text.GetString();
}

} // namespace Zorvex3
