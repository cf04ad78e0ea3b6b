#pragma once
// The CUDA back end of the GPU engine's platform layer, built when CMake finds
// nvcc (ZORVEX_GPU_CUDA is then 1).
#include <memory>

#include "Core/QuantumMachine/GPUQVM/GpuPlatform.h"

namespace QCuda {

/// The CUDA runtime as a platform. Counts the devices first: without a usable
/// device or driver it throws std::runtime_error with the runtime's error text.
std::shared_ptr<Platform> make_cuda_platform();

} // namespace QCuda
