// The state driver over the GPU engine, compiled once here.
#include "Core/QuantumMachine/GPUQVM/QuantumStateGPU.h"

#include "Core/QuantumMachine/QuantumState.ipp"

template class Zorvex3::QuantumState<QStateGPU>;
