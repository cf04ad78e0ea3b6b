#include "Transpiler/Framework/MeasureGate.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Zorvex3 {

namespace {

using ReadOutTable = std::vector<std::vector<double>>;

bool is_perfect(const ReadOutTable& table)
{
    static const ReadOutTable perfect{{1.0, 0.0}, {0.0, 1.0}};
    return table == perfect;
}

void append_table(std::vector<double>& params, const ReadOutTable& table)
{
    params.push_back(static_cast<double>(table.size()));
    for (const auto& row : table) {
        params.push_back(static_cast<double>(row.size()));
        params.insert(params.end(), row.begin(), row.end());
    }
}

[[noreturn]] void refuse_table()
{
    throw std::runtime_error("a Measure gate's parameters after the classical-bit index are not a read-out table");
}

/// The count at params[at]: finite, at least 0 and no more than the
/// parameters after it, each row taking one for its length at least.
size_t count_at(const std::vector<double>& params, size_t at)
{
    if (at >= params.size())
        refuse_table();
    const double count = params[at];
    if (!std::isfinite(count) || count < 0.0 || count > static_cast<double>(params.size() - at - 1))
        refuse_table();
    return static_cast<size_t>(count);
}

/// The table that follows the classical-bit index.
ReadOutTable table_after_index(const std::vector<double>& params)
{
    size_t at = 1;
    const size_t rows = count_at(params, at++);
    ReadOutTable table;
    table.reserve(rows);
    for (size_t r = 0; r < rows; ++r) {
        const size_t length = count_at(params, at++);
        table.emplace_back(params.begin() + static_cast<std::ptrdiff_t>(at),
                           params.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    if (at != params.size())
        refuse_table();
    return table;
}

} // namespace

QGate measure_gate(const QMeasure& measure)
{
    std::vector<double> params{static_cast<double>(measure.get_cbit().get_cbit_addr())};
    // A perfect read-out is what a measurement starts with: its gate keeps
    // the index alone.
    if (!is_perfect(measure.get_read_out_probs()))
        append_table(params, measure.get_read_out_probs());
    return QGate(Measure, {measure.get_qubit()}, params);
}

QMeasure measurement_of(const QGate& gate)
{
    const auto targets = gate.target_qubits();
    const auto params = gate.parameters();
    // A missing, negative or non-finite index has no classical bit to name.
    if (targets.empty() || params.empty() || !std::isfinite(params[0]) || params[0] < 0.0)
        throw std::runtime_error("a Measure gate needs a qubit and a classical-bit index");
    QMeasure measure(Qubit(targets[0]), CBit(static_cast<size_t>(params[0])));
    if (params.size() > 1)
        measure.set_read_out_error(table_after_index(params));
    return measure;
}

void append_operation(QProg& program, QGate gate)
{
    if (gate.gate_type() == Measure)
        program << measurement_of(gate);
    else
        program << std::move(gate);
}

} // namespace Zorvex3
