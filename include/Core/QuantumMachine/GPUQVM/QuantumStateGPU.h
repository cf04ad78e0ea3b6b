#pragma once
// The state driver over the GPU engine, instantiated once in QuantumStateGPU.cpp.
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "Core/QuantumMachine/QuantumState.h"

extern template class Zorvex3::QuantumState<QStateGPU>;
