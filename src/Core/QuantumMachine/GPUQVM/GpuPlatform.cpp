/*
 * Keeps one process-wide Platform behind a mutex, chosen lazily on first request: the CUDA back
 * end when built with it, otherwise a HostPlatform sized to this machine's free memory.
 * use_platform replaces that choice for later callers, and check turns any non-success status into
 * a std::runtime_error carrying the platform's own text.
 */
#include "Core/QuantumMachine/GPUQVM/GpuPlatform.h"

#include <mutex>
#include <stdexcept>

#include "Core/QuantumMachine/GPUQVM/HostPlatform.h"
#if ZORVEX_GPU_CUDA
#include "Core/QuantumMachine/GPUQVM/CudaPlatform.h"
#endif

namespace QCuda {
namespace {

struct Selection {
    std::mutex mutex;
    std::shared_ptr<Platform> chosen;
};

Selection& selection()
{
    static Selection state;
    return state;
}

std::shared_ptr<Platform> default_platform()
{
#if ZORVEX_GPU_CUDA
    return make_cuda_platform();
#else
    return HostPlatform::this_machine();
#endif
}

} // namespace

void check(const Platform& platform, int code)
{
    if (code != status::success)
        throw std::runtime_error(platform.error_text(code));
}

std::shared_ptr<Platform> current_platform()
{
    auto& state = selection();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Passing nullptr to use_platform brings control back here, so the next call picks the default
    // afresh.
    if (state.chosen == nullptr)
        state.chosen = default_platform();
    return state.chosen;
}

void use_platform(std::shared_ptr<Platform> platform)
{
    auto& state = selection();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.chosen = std::move(platform);
}

} // namespace QCuda
