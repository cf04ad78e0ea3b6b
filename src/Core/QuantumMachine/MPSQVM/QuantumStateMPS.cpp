// The state driver over the matrix-product-state engine, compiled once here.
#include "Core/QuantumMachine/MPSQVM/QuantumStateMPS.h"

#include "Core/QuantumMachine/QuantumState.ipp"

template class Zorvex3::QuantumState<Zorvex3::QStateMPS>;
