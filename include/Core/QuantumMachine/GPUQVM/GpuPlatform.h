#pragma once
// The one interface through which the GPU engine reaches its devices: device
// selection and memory, streams, peer access, copies, fills, error texts,
// kernel launches and reductions. Two back ends implement it: the CUDA runtime
// (built when nvcc is found) and the host back end, which runs the same
// functors on Thrust's OpenMP system over simulated devices.
//
// Runtime calls return the runtime's error code (0 on success) and error_text
// turns a code into the runtime's text, as the CUDA runtime does; the engine
// turns every non-zero code into an exception. The Thrust calls (reductions,
// for-each) throw Thrust's own errors.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace QCuda {

struct GateFunctor;
struct MeasureFun;
struct NormlizeFun;

/// A stream of one device (the runtime's handle).
using Stream = void*;

/// The runtime's error codes that the engine and the host back end name.
namespace status {
constexpr int success = 0;
constexpr int invalid_value = 1;
constexpr int memory_allocation = 2;
constexpr int no_device = 100;
constexpr int invalid_device = 101;
constexpr int peer_access_unsupported = 217;
constexpr int illegal_address = 700;
constexpr int peer_access_already_enabled = 704;
constexpr int peer_access_not_enabled = 705;
constexpr int launch_failure = 719;
} // namespace status

/// The groups of one gate that one device runs: group numbers [start, start + range) of `groups`.
struct GateLaunch {
    size_t groups = 0;
    size_t start = 0;
    size_t range = 0;
    bool spread = false; ///< the state spans several devices: reach amplitudes through the slice list
};

/// One device's kernel of a gate.
struct GateKernel {
    int device = 0;
    const GateFunctor* fun = nullptr;
    GateLaunch launch;
    Stream stream = nullptr;
};

class Platform {
public:
    virtual ~Platform() = default;

    virtual int get_device_count(int& count) = 0;
    /// Selects the device that later calls act on.
    virtual int set_device(int device) = 0;
    /// Free and total bytes of the selected device.
    virtual int mem_get_info(size_t& free, size_t& total) = 0;
    virtual int allocate(void*& pointer, size_t bytes) = 0;
    virtual int release(void* pointer) = 0;

    /// A non-blocking stream of the selected device.
    virtual int stream_create(Stream& stream) = 0;
    virtual int stream_destroy(Stream stream) = 0;
    virtual int stream_synchronize(Stream stream) = 0;

    virtual int copy_to_device(void* device, const void* host, size_t bytes, Stream stream) = 0;
    virtual int copy_to_host(void* host, const void* device, size_t bytes, Stream stream) = 0;
    virtual int fill_zero(void* device, size_t bytes, Stream stream) = 0;

    virtual int can_access_peer(int& can, int device, int peer) = 0;
    /// From the selected device to `peer`.
    virtual int enable_peer_access(int peer) = 0;
    virtual int disable_peer_access(int peer) = 0;

    /// Queues each device's kernel of one gate on its stream (the devices run
    /// them side by side); the returned code is the first failed launch's.
    virtual int launch_gates(const std::vector<GateKernel>& kernels) = 0;
    /// The sum of fun(j) over j in [0, groups), on `stream`.
    virtual double reduce_measure(const MeasureFun& fun, size_t groups, Stream stream) = 0;
    /// fun(j) for every j in [0, groups), on `stream`.
    virtual void for_each_normalize(const NormlizeFun& fun, size_t groups, Stream stream) = 0;

    virtual std::string error_text(int code) const = 0;
};

/// Throws std::runtime_error with the platform's text for `code` unless it is 0.
void check(const Platform& platform, int code);

/// The platform that engines created from now on use: the one given to
/// use_platform, else the CUDA back end when it is built, else the host back
/// end with one device as large as this machine's available memory.
std::shared_ptr<Platform> current_platform();
/// Makes `platform` the current one; null returns to the default.
void use_platform(std::shared_ptr<Platform> platform);

} // namespace QCuda
