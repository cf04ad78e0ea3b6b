// The state driver over both CPU engines, compiled once here.
#include "Core/QuantumMachine/QuantumState.ipp"

namespace Zorvex3 {

template class QuantumState<QStateCPU<double>>;
template class QuantumState<QStateCPU<float>>;

} // namespace Zorvex3
