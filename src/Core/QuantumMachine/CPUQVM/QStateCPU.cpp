// The amplitude store of the CPU state engine, and the one unit that compiles
// every member of QStateCPU<T> for float and double: the kernel, dispatch,
// dense-route, fusion and measurement bodies are included below and instantiated
// here. (The AVX2 kernels have a unit of their own, QStateCPUAvx2.cpp.)
#include "Core/QuantumMachine/CPUQVM/QStateCPU.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "AmplitudeLoops.h"
#include "AmplitudeSums.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"
#include "Utils/ErrorReport.h"

#include "QStateCPUDenseRoute.h"
#include "QStateCPUDispatch.h"
#include "QStateCPUFusion.h"
#include "QStateCPUKernels.h"
#include "QStateCPUMeasure.h"
#include "StateMemory.h"

namespace Zorvex3 {
namespace {

size_t amplitude_count(size_t n)
{
    return size_t{1} << n;
}

/// dst[i] = value in parallel by the thread-count rule.
template <typename T> void parallel_fill(std::complex<T>* dst, std::complex<T> value, std::uint64_t count)
{
    cpu_engine::parallel_ranges(
        count, [dst, value](std::uint64_t begin, std::uint64_t end, int) { std::fill(dst + begin, dst + end, value); });
}

} // namespace

template <typename T> QStateCPU<T>::~QStateCPU() = default;

template <typename T> void QStateCPU<T>::init_state()
{
    if (!m_hold_init_state) {
        if (m_qubit_num >= 64)
            throw std::invalid_argument("QStateCPU: " + std::to_string(m_qubit_num) + " qubits cannot be held");
        const size_t count = amplitude_count(m_qubit_num);
        // A state of the same size is cleared in parallel where it has one.
        if (m_state.size() == count)
            parallel_fill(m_state.data(), Amplitude(0), count);
        else
            cpu_engine::fresh_state(m_state, count);
        m_state[0] = Amplitude(1);
        return;
    }
    const auto held_qubits = static_cast<size_t>(std::log2(static_cast<double>(m_init_state.size())));
    if (held_qubits < m_qubit_num)
        ZORVEX_THROW(std::runtime_error, "init_state qubits num error.");
    m_qubit_num = held_qubits;
    cpu_engine::copy_state(m_state, m_init_state);
}

template <typename T> void QStateCPU<T>::init_state(size_t n, const GateMatrix& state)
{
    m_qubit_num = n;
    if (state.empty()) {
        m_hold_init_state = false;
        init_state();
        return;
    }
    // Checked before the held state is touched, so a refused state leaves the
    // previous one to be restored by init_state().
    if (n >= 64 || state.size() != amplitude_count(n))
        throw std::runtime_error("Error: init_state size.");
    m_init_state = convert(state);
    m_hold_init_state = true;
    cpu_engine::copy_state(m_state, m_init_state);
}

template <typename T> typename QStateCPU<T>::Amplitudes QStateCPU<T>::convert(const GateMatrix& v) const
{
    if constexpr (std::is_same_v<T, double>) {
        return v;
    } else {
        Amplitudes out(v.size());
        const std::complex<double>* src = v.data();
        Amplitude* dst = out.data();
        cpu_engine::parallel_ranges(v.size(), [src, dst](std::uint64_t begin, std::uint64_t end, int) {
            for (std::uint64_t i = begin; i < end; ++i)
                dst[i] = Amplitude(static_cast<T>(src[i].real()), static_cast<T>(src[i].imag()));
        });
        return out;
    }
}

template <typename T> GateMatrix QStateCPU<T>::get_state_vector() const
{
    return GateMatrix(m_state.begin(), m_state.end());
}

template <typename T> GateMatrix QStateCPU<T>::vectorize_matrix(const GateMatrix& m) const
{
    return GateUnitaryMatrixUtils::vectorize_matrix(m);
}

template <typename T> void QStateCPU<T>::_verify_state(const GateMatrix& v) const
{
    const double norm = cpu_engine::squared_norm(v.data(), v.size());
    if (std::abs(1.0 - norm) > 1e-10)
        throw std::runtime_error("Error: init_state state.");
}

namespace {

// About 30 us of a one-qubit gate's work (pairs of amplitudes) per thread:
// below that a region's fork and join, and on a loaded machine the wait for
// every thread to be scheduled, outweigh what the threads save.
std::atomic<size_t> g_parallel_min_items{size_t{1} << 14};

} // namespace

int _omp_thread_num(size_t count)
{
    if (omp_in_parallel())
        return 1;
    const size_t useful = count / std::max<size_t>(g_parallel_min_items.load(std::memory_order_relaxed), 1);
    return static_cast<int>(std::clamp<size_t>(useful, 1, static_cast<size_t>(omp_get_max_threads())));
}

size_t parallel_min_items()
{
    return g_parallel_min_items.load(std::memory_order_relaxed);
}

size_t set_parallel_min_items(size_t items)
{
    return g_parallel_min_items.exchange(items, std::memory_order_relaxed);
}

template class QStateCPU<double>;
template class QStateCPU<float>;

static_assert(check_state_engine<QStateCPU<double>>());
static_assert(check_state_engine<QStateCPU<float>>());

} // namespace Zorvex3
