// The state driver over the matrix-product-state engine, compiled once here.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Core/QuantumMachine/QuantumState.ipp"

namespace Zorvex3 {

template class QuantumState<QStateMPS>;

} // namespace Zorvex3
