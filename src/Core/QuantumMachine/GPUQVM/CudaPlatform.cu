// The CUDA back end of the GPU engine's platform layer: the runtime's calls,
// the gate kernels and the Thrust reductions over the shared functors.
#include "Core/QuantumMachine/GPUQVM/CudaPlatform.h"

#include <stdexcept>

#include <cuda_runtime.h>
#include <thrust/for_each.h>
#include <thrust/functional.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/system/cuda/execution_policy.h>
#include <thrust/transform_reduce.h>

#include "Core/QuantumMachine/GPUQVM/GateFunctors.h"

namespace QCuda {
namespace {

/// One thread per group; group start + t for t below range.
template <typename Fun> __global__ void exec_gate_kernel(Fun fun, size_t groups, size_t start, size_t range)
{
    const size_t t = static_cast<size_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (t >= range || start + t >= groups)
        return;
    run_group(fun, SliceAccess{fun.state}, start + t);
}

/// The same over a state spread over several devices.
template <typename Fun> __global__ void exec_gate_kernel_multi(Fun fun, size_t groups, size_t start, size_t range)
{
    const size_t t = static_cast<size_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (t >= range || start + t >= groups)
        return;
    run_group(fun, SliceListAccess{fun.slice_list}, start + t);
}

/// 1024 threads a block for more than 1024 groups, else ceil(groups / 32).
dim3 threads_for(size_t groups)
{
    return dim3(groups > 1024 ? 1024u : static_cast<unsigned>((groups + 31) / 32));
}

cudaStream_t native(Stream stream)
{
    return static_cast<cudaStream_t>(stream);
}

/// Queues one device's kernel on `stream`; the code is the launch's.
cudaError_t launch(const GateFunctor& fun, const GateLaunch& launch, cudaStream_t stream)
{
    const dim3 threads = threads_for(launch.groups);
    const dim3 blocks(static_cast<unsigned>((launch.range + threads.x - 1) / threads.x));
    std::visit(
        [&](const auto& f) {
            if (launch.spread)
                exec_gate_kernel_multi<<<blocks, threads, 0, stream>>>(f, launch.groups, launch.start, launch.range);
            else
                exec_gate_kernel<<<blocks, threads, 0, stream>>>(f, launch.groups, launch.start, launch.range);
        },
        fun.fun);
    return cudaGetLastError();
}

class CudaPlatform final : public Platform {
public:
    CudaPlatform()
    {
        int count = 0;
        const cudaError_t code = cudaGetDeviceCount(&count);
        if (code != cudaSuccess)
            throw std::runtime_error(cudaGetErrorString(code));
    }

    int get_device_count(int& count) override { return cudaGetDeviceCount(&count); }
    int set_device(int device) override { return cudaSetDevice(device); }
    int mem_get_info(size_t& free, size_t& total) override { return cudaMemGetInfo(&free, &total); }
    int allocate(void*& pointer, size_t bytes) override { return cudaMalloc(&pointer, bytes); }
    int release(void* pointer) override { return cudaFree(pointer); }

    int stream_create(Stream& stream) override
    {
        cudaStream_t created = nullptr;
        const cudaError_t code = cudaStreamCreateWithFlags(&created, cudaStreamNonBlocking);
        stream = created;
        return code;
    }
    int stream_destroy(Stream stream) override { return cudaStreamDestroy(native(stream)); }
    int stream_synchronize(Stream stream) override { return cudaStreamSynchronize(native(stream)); }

    int copy_to_device(void* device, const void* host, size_t bytes, Stream stream) override
    {
        return cudaMemcpyAsync(device, host, bytes, cudaMemcpyHostToDevice, native(stream));
    }
    int copy_to_host(void* host, const void* device, size_t bytes, Stream stream) override
    {
        return cudaMemcpyAsync(host, device, bytes, cudaMemcpyDeviceToHost, native(stream));
    }
    int fill_zero(void* device, size_t bytes, Stream stream) override
    {
        return cudaMemsetAsync(device, 0, bytes, native(stream));
    }

    int can_access_peer(int& can, int device, int peer) override { return cudaDeviceCanAccessPeer(&can, device, peer); }
    int enable_peer_access(int peer) override { return cudaDeviceEnablePeerAccess(peer, 0); }
    int disable_peer_access(int peer) override { return cudaDeviceDisablePeerAccess(peer); }

    int launch_gates(const std::vector<GateKernel>& kernels) override
    {
        for (const GateKernel& kernel : kernels) {
            if (kernel.launch.range == 0)
                continue;
            if (const cudaError_t code = cudaSetDevice(kernel.device); code != cudaSuccess)
                return code;
            if (const cudaError_t code = launch(*kernel.fun, kernel.launch, native(kernel.stream)); code != cudaSuccess)
                return code;
        }
        return cudaSuccess;
    }

    double reduce_measure(const MeasureFun& fun, size_t groups, Stream stream) override
    {
        return thrust::transform_reduce(thrust::cuda::par.on(native(stream)), thrust::counting_iterator<size_t>(0),
                                        thrust::counting_iterator<size_t>(groups), fun, 0.0, thrust::plus<double>());
    }

    void for_each_normalize(const NormlizeFun& fun, size_t groups, Stream stream) override
    {
        thrust::for_each(thrust::cuda::par.on(native(stream)), thrust::counting_iterator<size_t>(0),
                         thrust::counting_iterator<size_t>(groups), fun);
    }

    std::string error_text(int code) const override { return cudaGetErrorString(static_cast<cudaError_t>(code)); }
};

} // namespace

std::shared_ptr<Platform> make_cuda_platform()
{
    return std::make_shared<CudaPlatform>();
}

} // namespace QCuda
