#pragma once
// The host back end: simulated devices in host memory, running the GPU
// engine's functors on Thrust's OpenMP system. Each device's free memory is the
// engine's 300 MiB reserve plus a budget, and shrinks as memory is taken, so a
// budget of a few KiB splits a small state over several devices. Streams run
// their work at once; the kernels of one gate on several devices share one
// OpenMP team. Peer access answers with the runtime's codes. A test can
// make a chosen copy, launch or wait fail with a code of its choice.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "Core/QuantumMachine/GPUQVM/GpuPlatform.h"

namespace QCuda {

class HostPlatform final : public Platform {
public:
    /// Bytes every simulated device has beyond its budget (the engine's reserve).
    static constexpr size_t kReserve = size_t(300) << 20;

    /// One device per budget; every pair of devices can reach each other.
    explicit HostPlatform(std::vector<size_t> budgets);
    /// One device whose budget is this machine's available memory.
    static std::shared_ptr<HostPlatform> this_machine();

    /// Operations a test can make fail.
    enum class Operation { CopyToDevice, CopyToHost, Fill, Launch, Synchronize };
    /// The call of `operation` after `skip` successful ones returns `code` and does nothing.
    void fail(Operation operation, int code, int skip = 0);
    /// Whether `device` may reach `peer` (both ways are set apart).
    void set_peer_reachable(int device, int peer, bool reachable);
    bool peer_access_enabled(int device, int peer) const;
    size_t free_bytes(int device) const;

    int get_device_count(int& count) override;
    int set_device(int device) override;
    int mem_get_info(size_t& free, size_t& total) override;
    int allocate(void*& pointer, size_t bytes) override;
    int release(void* pointer) override;
    int stream_create(Stream& stream) override;
    int stream_destroy(Stream stream) override;
    int stream_synchronize(Stream stream) override;
    int copy_to_device(void* device, const void* host, size_t bytes, Stream stream) override;
    int copy_to_host(void* host, const void* device, size_t bytes, Stream stream) override;
    int fill_zero(void* device, size_t bytes, Stream stream) override;
    int can_access_peer(int& can, int device, int peer) override;
    int enable_peer_access(int peer) override;
    int disable_peer_access(int peer) override;
    int launch_gates(const std::vector<GateKernel>& kernels) override;
    double reduce_measure(const MeasureFun& fun, size_t groups, Stream stream) override;
    void for_each_normalize(const NormlizeFun& fun, size_t groups, Stream stream) override;
    std::string error_text(int code) const override;

private:
    struct Device {
        size_t total = 0;
        size_t free = 0;
    };
    struct Allocation {
        int device = 0;
        size_t bytes = 0;
    };
    struct Fault {
        int code = 0;
        int skip = 0;
    };

    /// The code of an injected fault for `operation`, else 0.
    int injected(Operation operation);
    bool valid(int device) const { return device >= 0 && device < static_cast<int>(m_devices.size()); }

    mutable std::mutex m_mutex;
    std::vector<Device> m_devices;
    int m_current = 0;
    std::map<void*, Allocation> m_allocations;
    std::set<std::pair<int, int>> m_unreachable;
    std::set<std::pair<int, int>> m_enabled;
    std::map<Operation, Fault> m_faults;
    int m_next_stream = 1;
};

} // namespace QCuda
