// The CUDA back end, where it is built. These machines have no device, so
// the one thing to check is that its absence is reported with the runtime's text.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#if ZORVEX_GPU_CUDA
#include "Core/QuantumMachine/GPUQVM/CudaPlatform.h"
#endif

namespace {

#if !ZORVEX_GPU_ENGINE
TEST(GpuEngine, NotBuilt)
{
    GTEST_SKIP() << "the GPU engine was not built: the CUDA toolkit's CCCL headers were not found";
}
#endif

TEST(CudaPlatform, WithoutADeviceConstructionThrowsTheRuntimesText)
{
#if ZORVEX_GPU_CUDA
    std::string text;
    try {
        QCuda::make_cuda_platform();
    } catch (const std::runtime_error& error) {
        text = error.what();
    }
    if (text.empty())
        GTEST_SKIP() << "this machine has a usable CUDA device";
    // The runtime's texts when no driver or no device is present.
    EXPECT_TRUE(text == "CUDA driver version is insufficient for CUDA runtime version" ||
                text == "no CUDA-capable device is detected")
        << text;
#else
    GTEST_SKIP() << "the CUDA back end was not built";
#endif
}

} // namespace
