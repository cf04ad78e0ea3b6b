#pragma once
// The state driver over the matrix-product-state engine, instantiated once in QuantumStateMPS.cpp.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"
#include "Core/QuantumMachine/QuantumState.h"

extern template class Zorvex3::QuantumState<Zorvex3::QStateMPS>;
