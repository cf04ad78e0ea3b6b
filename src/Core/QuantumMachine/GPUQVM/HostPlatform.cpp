/*
 * Emulates a GPU runtime on the host. Each device is a byte budget; allocations come from
 * aligned_alloc and are charged to the current device; copies and fills are memcpy and memset run
 * in 1 MiB blocks; gate kernels run on OpenMP threads. Each call finishes its work before it
 * returns, so streams carry nothing and synchronizing only reports an injected fault. fail() arms
 * one fault per operation that fires after a set number of successful calls, and
 * set_peer_reachable decides what the peer-access calls allow. One mutex guards the device, fault,
 * peer and allocation records.
 */
#include "Core/QuantumMachine/GPUQVM/HostPlatform.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <thrust/for_each.h>
#include <thrust/functional.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/system/omp/execution_policy.h>
#include <thrust/transform_reduce.h>

#include <unistd.h>

#include "Core/QuantumMachine/GPUQVM/GateFunctors.h"

namespace QCuda {
namespace {

/// Work counts up to this run on the calling thread, as the CPU engine does;
/// small states then never start an OpenMP team (a forked child must not).
constexpr size_t kSerialLimit = 512;

using counting = thrust::counting_iterator<size_t>;

// Runs every group in [first, end) in order on the calling thread.
template <typename Fun, typename Access> void run_serially(const Fun& fun, const Access& amp, size_t first, size_t end)
{
    for (size_t g = first; g < end; ++g)
        run_group(fun, amp, g);
}

/// This thread's share of the groups; every thread of the team calls it. The
/// threads go on to the next kernel without waiting for each other.
template <typename Fun, typename Access> void run_share(const Fun& fun, const Access& amp, size_t first, size_t end)
{
    // Copied inside the function, so each team thread holds a separate copy rather than sharing
    // one between threads.
    const Access own = amp; // a thread's own copy: the slice-list access keeps its last slice
    // The OpenMP loop takes a signed index, so the count is converted once; end exceeds first here
    // because run_kernel returns early otherwise.
    const auto count = static_cast<std::int64_t>(end - first);
#pragma omp for schedule(static) nowait
    for (std::int64_t t = 0; t < count; ++t)
        run_group(fun, own, first + static_cast<size_t>(t));
}

/// The groups of one kernel: all of them (serial) or this thread's share.
template <bool Share, typename Fun> void run_kernel(const Fun& fun, const GateLaunch& launch)
{
    // The launch window is clipped to the kernel's group count: with groups 8, start 6 and range
    // 4, end is 8 and only groups 6 and 7 run.
    const size_t end = std::min(launch.groups, launch.start + launch.range);
    if (launch.start >= end)
        return;
    const auto run = [&](const auto& amp) {
        if constexpr (Share)
            run_share(fun, amp, launch.start, end);
        else
            run_serially(fun, amp, launch.start, end);
    };
    // A spread state is reached through its slice list, a state on one device through its single
    // array.
    if (launch.spread)
        run(SliceListAccess{fun.slice_list});
    else
        run(SliceAccess{fun.state});
}

/// Runs `step(offset, length)` over [0, bytes) in blocks, in parallel when large.
template <typename Step> void in_blocks(size_t bytes, const Step& step)
{
    // With 1 MiB blocks, 2.5 MiB makes 3 blocks, the last of 0.5 MiB; anything up to 1 MiB is one
    // step on the calling thread with no OpenMP team.
    constexpr size_t block = size_t(1) << 20;
    if (bytes <= block) {
        step(0, bytes);
        return;
    }
    const auto blocks = static_cast<std::int64_t>((bytes + block - 1) / block);
#pragma omp parallel for schedule(static)
    for (std::int64_t b = 0; b < blocks; ++b) {
        const size_t offset = static_cast<size_t>(b) * block;
        step(offset, std::min(block, bytes - offset));
    }
}

size_t available_memory()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, so either query failing gives a budget of 0 instead of a
    // wrapped huge product.
    return pages > 0 && page_size > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(page_size) : 0;
}

} // namespace

HostPlatform::HostPlatform(std::vector<size_t> budgets)
{
    // Free and total both start at the budget plus kReserve, so even a budget of 0 leaves the
    // reserve free.
    for (const size_t budget : budgets)
        m_devices.push_back({kReserve + budget, kReserve + budget});
}

std::shared_ptr<HostPlatform> HostPlatform::this_machine()
{
    return std::make_shared<HostPlatform>(std::vector<size_t>{available_memory()});
}

void HostPlatform::fail(Operation operation, int code, int skip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Arming an operation again replaces its earlier fault and skip count.
    m_faults[operation] = {code, skip};
}

void HostPlatform::set_peer_reachable(int device, int peer, bool reachable)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (reachable)
        m_unreachable.erase({device, peer});
    else
        m_unreachable.insert({device, peer});
}

bool HostPlatform::peer_access_enabled(int device, int peer) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_enabled.count({device, peer}) > 0;
}

size_t HostPlatform::free_bytes(int device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return valid(device) ? m_devices[device].free : 0;
}

int HostPlatform::injected(Operation operation)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_faults.find(operation);
    if (found == m_faults.end())
        return status::success;
    // skip counts calls that still succeed: with skip 2 the first two calls succeed, the third
    // returns the code and disarms the fault, and the fourth succeeds again.
    if (found->second.skip > 0) {
        --found->second.skip;
        return status::success;
    }
    const int code = found->second.code;
    m_faults.erase(found);
    return code;
}

int HostPlatform::get_device_count(int& count)
{
    count = static_cast<int>(m_devices.size());
    return status::success;
}

int HostPlatform::set_device(int device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!valid(device))
        return status::invalid_device;
    // Later allocations, memory queries and peer-access calls act on this device.
    m_current = device;
    return status::success;
}

int HostPlatform::mem_get_info(size_t& free, size_t& total)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!valid(m_current))
        return status::invalid_device;
    free = m_devices[m_current].free;
    total = m_devices[m_current].total;
    return status::success;
}

int HostPlatform::allocate(void*& pointer, size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!valid(m_current))
        return status::invalid_device;
    Device& device = m_devices[m_current];
    // The budget is checked and charged by the requested bytes, not by the rounded size handed to
    // aligned_alloc.
    if (bytes > device.free)
        return status::memory_allocation;
    // Rounded up to whole cache lines, as aligned_alloc wants a multiple of the alignment.
    constexpr size_t alignment = 64;
    // For 100 bytes this asks for 128 + 64 = 192 bytes; a request of 0 bytes still gets a 64-byte
    // block.
    pointer = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment + alignment);
    if (pointer == nullptr)
        return status::memory_allocation;
    device.free -= bytes;
    // The record keeps the owning device, so release credits that device even after set_device has
    // moved on.
    m_allocations[pointer] = {m_current, bytes};
    return status::success;
}

int HostPlatform::release(void* pointer)
{
    // Null is accepted as a no-op without taking the lock.
    if (pointer == nullptr)
        return status::success;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_allocations.find(pointer);
    // A pointer that allocate did not return, or that was already released, is reported and not
    // freed.
    if (found == m_allocations.end())
        return status::invalid_value;
    m_devices[found->second.device].free += found->second.bytes;
    m_allocations.erase(found);
    std::free(pointer);
    return status::success;
}

int HostPlatform::stream_create(Stream& stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handles are distinct increasing counters cast to Stream; they point at nothing and are never
    // dereferenced here.
    stream = reinterpret_cast<Stream>(static_cast<std::uintptr_t>(m_next_stream++));
    return status::success;
}

int HostPlatform::stream_destroy(Stream)
{
    return status::success;
}

int HostPlatform::stream_synchronize(Stream)
{
    // Copies, fills and kernels finish inside their own calls, so there is nothing to wait for;
    // only an armed Synchronize fault is reported.
    return injected(Operation::Synchronize);
}

int HostPlatform::copy_to_device(void* device, const void* host, size_t bytes, Stream)
{
    // An armed fault returns before any byte moves, leaving the destination untouched.
    if (const int code = injected(Operation::CopyToDevice))
        return code;
    in_blocks(bytes, [device, host](size_t offset, size_t length) {
        std::memcpy(static_cast<char*>(device) + offset, static_cast<const char*>(host) + offset, length);
    });
    return status::success;
}

int HostPlatform::copy_to_host(void* host, const void* device, size_t bytes, Stream)
{
    if (const int code = injected(Operation::CopyToHost))
        return code;
    in_blocks(bytes, [device, host](size_t offset, size_t length) {
        std::memcpy(static_cast<char*>(host) + offset, static_cast<const char*>(device) + offset, length);
    });
    return status::success;
}

int HostPlatform::fill_zero(void* device, size_t bytes, Stream)
{
    if (const int code = injected(Operation::Fill))
        return code;
    in_blocks(bytes,
              [device](size_t offset, size_t length) { std::memset(static_cast<char*>(device) + offset, 0, length); });
    return status::success;
}

int HostPlatform::can_access_peer(int& can, int device, int peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!valid(device) || !valid(peer))
        return status::invalid_device;
    // A device never reports access to itself; any other pair is reachable unless marked with
    // set_peer_reachable under this (device, peer) order.
    can = device != peer && m_unreachable.count({device, peer}) == 0 ? 1 : 0;
    return status::success;
}

int HostPlatform::enable_peer_access(int peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Enabling from the current device to itself is refused as an invalid device.
    if (!valid(peer) || peer == m_current)
        return status::invalid_device;
    if (m_unreachable.count({m_current, peer}) > 0)
        return status::peer_access_unsupported;
    // A second enable of the same pair is reported because the set insert finds it already
    // present.
    if (!m_enabled.insert({m_current, peer}).second)
        return status::peer_access_already_enabled;
    return status::success;
}

int HostPlatform::disable_peer_access(int peer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!valid(peer))
        return status::invalid_device;
    // Disabling a pair that was never enabled, or already disabled, changes nothing and reports
    // not enabled.
    if (m_enabled.erase({m_current, peer}) == 0)
        return status::peer_access_not_enabled;
    return status::success;
}

int HostPlatform::launch_gates(const std::vector<GateKernel>& kernels)
{
    if (const int code = injected(Operation::Launch))
        return code;
    size_t total = 0;
    for (const GateKernel& kernel : kernels)
        total += kernel.launch.range;
    // The total sums the unclipped ranges; 512 or fewer run kernel by kernel on the calling
    // thread, so no OpenMP team starts.
    if (total <= kSerialLimit) {
        for (const GateKernel& kernel : kernels)
            std::visit([&kernel](const auto& f) { run_kernel<false>(f, kernel.launch); }, kernel.fun->fun);
        return status::success;
    }
    // One team for the kernels of every device, as the devices would run them side by side.
#pragma omp parallel
    for (const GateKernel& kernel : kernels)
        std::visit([&kernel](const auto& f) { run_kernel<true>(f, kernel.launch); }, kernel.fun->fun);
    // The end of the parallel region is a barrier, so every thread's share of every kernel is done
    // before success returns.
    return status::success;
}

// On one device Thrust's OpenMP system runs the reduction and the collapse.
// Over a spread state each thread keeps its own slice-list access, whose last
// slice serves the next amplitudes; Thrust would make a fresh one per element.

double HostPlatform::reduce_measure(const MeasureFun& fun, size_t groups, Stream)
{
    // Small counts reduce sequentially on the calling thread.
    if (groups <= kSerialLimit)
        return thrust::transform_reduce(thrust::seq, counting(0), counting(groups), fun, 0.0, thrust::plus<double>());
    // A state on one device has a single array, so Thrust's OpenMP reduction can run the functor
    // directly.
    if (fun.state != nullptr)
        return thrust::transform_reduce(thrust::omp::par, counting(0), counting(groups), fun, 0.0,
                                        thrust::plus<double>());
    // Per-thread partial sums are combined by the reduction clause; the summation order differs
    // between the three paths, so the last bits of the result can vary with thread count.
    double sum = 0;
    const auto count = static_cast<std::int64_t>(groups);
#pragma omp parallel reduction(+ : sum)
    {
        const SliceListAccess own{fun.slice_list};
#pragma omp for schedule(static)
        for (std::int64_t j = 0; j < count; ++j)
            sum += fun.weight(static_cast<size_t>(j), own);
    }
    return sum;
}

void HostPlatform::for_each_normalize(const NormlizeFun& fun, size_t groups, Stream)
{
    // Same three paths as reduce_measure: serial when small, Thrust over one array, or per-thread
    // slice-list access over a spread state.
    if (groups <= kSerialLimit) {
        thrust::for_each(thrust::seq, counting(0), counting(groups), fun);
    } else if (fun.state != nullptr) {
        thrust::for_each(thrust::omp::par, counting(0), counting(groups), fun);
    } else {
        const auto count = static_cast<std::int64_t>(groups);
#pragma omp parallel
        {
            const SliceListAccess own{fun.slice_list};
#pragma omp for schedule(static)
            for (std::int64_t j = 0; j < count; ++j)
                fun.collapse(static_cast<size_t>(j), own);
        }
    }
}

std::string HostPlatform::error_text(int code) const
{
    // The runtime's own texts for the codes this back end gives.
    static const std::map<int, std::string> texts = {
        {status::success, "no error"},
        {status::invalid_value, "invalid argument"},
        {status::memory_allocation, "out of memory"},
        {status::no_device, "no CUDA-capable device is detected"},
        {status::invalid_device, "invalid device ordinal"},
        {status::peer_access_unsupported, "peer access is not supported between these two devices"},
        {status::illegal_address, "an illegal memory access was encountered"},
        {status::peer_access_already_enabled, "peer access is already enabled"},
        {status::peer_access_not_enabled, "peer access has not been enabled"},
        {status::launch_failure, "unspecified launch failure"},
    };
    const auto found = texts.find(code);
    // Any code missing from the table reads as unknown error.
    return found != texts.end() ? found->second : "unknown error";
}

} // namespace QCuda
