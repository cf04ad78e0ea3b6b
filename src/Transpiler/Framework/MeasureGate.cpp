#include "Transpiler/Framework/MeasureGate.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace Zorvex3 {

QGate measure_gate(const QMeasure& measure)
{
    return QGate(Measure, {measure.get_qubit()}, {static_cast<double>(measure.get_cbit().get_cbit_addr())});
}

QMeasure measurement_of(const QGate& gate)
{
    const auto targets = gate.target_qubits();
    const auto params = gate.parameters();
    // A missing, negative or non-finite index has no classical bit to name.
    if (targets.empty() || params.empty() || !std::isfinite(params[0]) || params[0] < 0.0)
        throw std::runtime_error("a Measure gate needs a qubit and a classical-bit index");
    return QMeasure(Qubit(targets[0]), CBit(static_cast<size_t>(params[0])));
}

void append_operation(QProg& program, QGate gate)
{
    if (gate.gate_type() == Measure)
        program << measurement_of(gate);
    else
        program << std::move(gate);
}

} // namespace Zorvex3
