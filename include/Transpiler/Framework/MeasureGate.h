#pragma once
// A measurement inside a gate list: a gate of kind Measure whose first target
// is the measured qubit and whose first parameter is the classical-bit index.
// The circuit DAG and basis translation carry measurements this way and turn
// them back into measurements when they write a program.
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// The measurement as a Measure gate.
QGate measure_gate(const QMeasure& measure);

/// The measurement a Measure gate stands for; the index is truncated to an
/// unsigned integer. A gate without a qubit, or without a finite index of at
/// least 0, is refused.
QMeasure measurement_of(const QGate& gate);

/// Appends a Measure gate to the program as its measurement, any other gate
/// as it is.
void append_operation(QProg& program, QGate gate);

} // namespace Zorvex3
