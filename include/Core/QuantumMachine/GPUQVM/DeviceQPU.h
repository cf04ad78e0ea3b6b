#pragma once
// The device manager of the GPU engine: splits the 2^n amplitudes of a state
// into contiguous slices over one or several devices, runs gates and
// measurements on them, and shares the devices with other processes through
// the device table.
#include <complex>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/GateType.h"
#include "Core/QuantumMachine/GPUQVM/GpuPlatform.h"

namespace QCuda {

struct device_state;
struct GateFunctor;

/// A device that may take a slice, with its memory as the platform reports it.
struct device_status {
    int device_id = 0;
    size_t free = 0;
    size_t total = 0;
};

/// Where one slice of the state lives.
struct device_slice {
    int device_id = 0;
    size_t count = 0;
    size_t offset = 0;
};

} // namespace QCuda

class DeviceQPU {
public:
    /// Bytes every device keeps free.
    static constexpr size_t kMemoryReserve = size_t(300) << 20;

    /// Uses the current platform (QCuda::current_platform) and counts its devices.
    DeviceQPU();
    explicit DeviceQPU(std::shared_ptr<QCuda::Platform> platform);
    virtual ~DeviceQPU();
    DeviceQPU(const DeviceQPU&) = delete;
    DeviceQPU& operator=(const DeviceQPU&) = delete;

    /// Reads the platform's device count.
    void device_count();

    /// (Re)allocates and fills the state: |0...0> of n qubits for an empty
    /// state, else the 2^n given amplitudes ("Error: init_state size." for any
    /// other length). "memory out of range" when the free devices cannot hold
    /// it, "can't find gpu." without a device.
    void init_state(size_t n, const std::vector<std::complex<double>>& state);
    /// All slices into `state`, in amplitude-index order.
    void get_qstate(std::vector<std::complex<double>>& state);

    /// Takes devices from the table and allocates the slices; false when the
    /// usable devices cannot hold `amplitudes`.
    bool device_data_alloc(size_t amplitudes);
    /// Rebuilds the list of usable devices: the free ones and those this process holds.
    void device_status_init();
    /// Sets every amplitude to 0, keeping the allocation.
    void device_data_init();
    /// Frees every slice and buffer; the devices stay this process's.
    void device_data_unalloc();
    /// Builds and binds every device's functors; true.
    bool init();

    /// The gate `type` on every device. The last `count` entries of `qubits`
    /// are the targets, earlier ones controls; the matrix is read as the CPU
    /// engine's operation of the same kind reads it.
    void exec_gate(Zorvex3::GateType type, std::vector<std::complex<double>>& matrix, const std::vector<size_t>& qubits,
                   size_t count, bool dagger);
    /// The controlled general gate: `matrix` on `targets` (bit b of its row on
    /// the b-th listed target) where every control qubit is 1.
    void exec_gate(Zorvex3::GateType type, std::vector<std::complex<double>>& matrix,
                   const std::vector<size_t>& targets, const std::vector<size_t>& controls, bool dagger);

    /// Measures qubit q with collapse; "qubit measure error." when no slice reaches it.
    bool qubit_measure(size_t q);
    /// The outcome of a measurement whose outcome 0 has probability p0, for a
    /// draw in [0, 1): 0 when draw <= p0, but never an outcome of probability 0.
    static bool measure_outcome(double draw, double p0) { return !(p0 > 0 && draw <= p0); }
    /// Measures q and flips it back to 0 when the outcome was 1.
    void reset(size_t q);
    /// Adds the outcome probabilities of `qubits` (listed qubit b is bit b of
    /// the outcome) into probs, resized to 2^k.
    void probs_measure(const std::vector<size_t>& qubits, std::vector<double>& probs);

    /// The label, then every amplitude of every slice as "(re,im)", one a line.
    void device_debug(const std::string& label, std::ostream& out) const;
    void device_debug(const std::string& label) const;

    size_t qubit_num() const { return m_qubit_num; }
    /// The slices of the current state, in slice order.
    std::vector<QCuda::device_slice> slices() const;

    /// Attaches the device table unless this process is attached (so again
    /// after uninit) and counts this engine in once.
    void device_share();
    /// Enables peer access between the devices of the current state, each pair once.
    void device_links();
    /// Disables every peer access this process enabled.
    static void device_unlink();
    /// Returns this process's devices to the table and detaches it.
    static void uninit();
    /// The fatal-signal handler: returns this process's devices, then ends the
    /// process as the signal would.
    static void abort(int signal);

private:
    struct LaunchPlan;

    void require_state_size(size_t n, const std::vector<std::complex<double>>& state) const;
    void load_state(const std::vector<std::complex<double>>& state);
    bool memory_suffices(size_t amplitudes) const;
    void take_devices(size_t amplitudes);
    void fill_slice_lists();
    void bind_functors(QCuda::device_state& record) const;
    void synchronize_all();
    void check(int code) const { QCuda::check(*m_platform, code); }

    QCuda::GateFunctor functor_for(const QCuda::device_state& record, const LaunchPlan& plan) const;
    QCuda::GateFunctor prepare_on(QCuda::device_state& record, const LaunchPlan& plan);
    QCuda::GateKernel kernel_on(size_t index, const QCuda::GateFunctor& functor, const LaunchPlan& plan) const;
    void run_on_every_device(const LaunchPlan& plan);

    std::shared_ptr<QCuda::Platform> m_platform;
    size_t m_qubit_num = 0;
    bool m_initialised = false;
    int m_device_num = 0;
    size_t m_amplitude_num = 0;
    std::vector<std::unique_ptr<QCuda::device_state>> m_device_states;
    std::vector<QCuda::device_status> m_device_status;
    bool m_joined = false;
};
