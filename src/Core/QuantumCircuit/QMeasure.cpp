/*
 * Measures one qubit into one classical bit, read-out starting as identity.
 */
#include "Core/QuantumCircuit/QMeasure.h"

namespace Zorvex3 {

QMeasure::QMeasure(Qubit qubit, CBit cbit)
    : m_qubit(qubit.m_index), m_cbit(cbit), m_read_out_probs{{1.0, 0.0}, {0.0, 1.0}}
{
}

} // namespace Zorvex3
