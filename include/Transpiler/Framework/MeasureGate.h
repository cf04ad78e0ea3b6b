#pragma once
// A measurement inside a gate list: a gate of kind Measure whose first target
// is the measured qubit and whose first parameter is the classical-bit index.
// A read-out table other than the perfect one follows the index in the
// parameters: its row count, then each row as its length and its entries.
// The circuit DAG and basis translation carry measurements this way, so that
// every pass moves the table with the gate, and turn them back into
// measurements when they write a program.
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The measurement as a Measure gate, its read-out table included.
QGate measure_gate(const QMeasure& measure);

/// The measurement a Measure gate stands for, with the read-out table its
/// parameters hold (the perfect one when they hold only the index); the index
/// is truncated to an unsigned integer. A gate without a qubit, without a
/// finite index of at least 0, or whose further parameters are not a table
/// in the form above, is refused.
QMeasure measurement_of(const QGate& gate);

/// Appends a Measure gate to the program as its measurement, any other gate
/// as it is.
void append_operation(QProg& program, QGate gate);

} // namespace Zorvex3
