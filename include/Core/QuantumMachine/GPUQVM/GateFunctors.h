#pragma once
// The gate functors of the GPU engine: small value types that describe one
// gate (control and target masks, dagger flag, buffer addresses) and carry the
// code that changes the amplitudes of one group. Both back ends run this same
// code: the CUDA back end in its kernels, the host back end in OpenMP loops.
// A functor travels to a kernel by value, so none has a virtual function and
// none owns what it points to.
//
// Bit q of an amplitude's index is qubit q. A group is the set of amplitudes a
// gate mixes; its base index has a 0 bit at every target position.
#include <cstddef>
#include <variant>

#include <thrust/complex.h>

#include "Core/QuantumMachine/GPUQVM/HostDevice.h"

namespace QCuda {

using amplitude = thrust::complex<double>;

/// Entries of each device's matrix and qubit buffers.
constexpr size_t kMatrixBufferSize = 1024;
constexpr size_t kQubitBufferSize = 64;
/// A general gate's d x d matrix must fit the matrix buffer: d <= 32.
constexpr size_t kMaxGeneralTargets = 5;

/// One element of a device's slice list, in device memory.
struct device_data_ptr {
    size_t count = 0;
    size_t offset = 0;
    amplitude* data = nullptr; ///< the slice's first amplitude, possibly on another device
    device_data_ptr* next = nullptr;
};

/// Amplitude x of a state that one device holds whole.
struct SliceAccess {
    amplitude* state;
    QCUDA_HOST_DEVICE amplitude& operator()(size_t x) const { return state[x]; }
};

/// Amplitude x of a state spread over several devices, found in the slice list
/// (through peer access on the devices). The slice of the last amplitude found
/// is kept in the accessor: the amplitudes one thread reaches mostly share it.
struct SliceListAccess {
    const device_data_ptr* head;
    mutable size_t first = 0;
    mutable size_t count = 0; ///< 0 until a slice is kept
    mutable amplitude* data = nullptr;

    QCUDA_HOST_DEVICE amplitude& operator()(size_t x) const
    {
        // x - first wraps past count for an x below the kept slice, too.
        if (x - first >= count)
            keep_slice_of(x);
        return data[x - first];
    }

private:
    QCUDA_HOST_DEVICE void keep_slice_of(size_t x) const
    {
        const device_data_ptr* slice = head;
        while (x - slice->offset >= slice->count)
            slice = slice->next;
        first = slice->offset;
        count = slice->count;
        data = slice->data;
    }
};

/// a * b by the plain formula. The library's product also recovers infinities
/// and NaNs (C99 Annex G), which costs several times the arithmetic; amplitudes
/// and gate entries are finite.
QCUDA_HOST_DEVICE inline amplitude times(const amplitude& a, const amplitude& b)
{
    return amplitude(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

/// |a|^2 as re^2 + im^2.
QCUDA_HOST_DEVICE inline double squared_norm(const amplitude& a)
{
    return a.real() * a.real() + a.imag() * a.imag();
}

/// g with a 0 bit inserted at the position of the one-bit `mask`.
QCUDA_HOST_DEVICE inline size_t insert_zero(size_t g, size_t mask)
{
    return ((g & ~(mask - 1)) << 1) | (g & (mask - 1));
}

/// How a functor reads the qubit list of a gate (the host side fills it in).
enum class QubitForm {
    OneTarget,        ///< the last entry is the target, earlier ones are controls
    TwoTargets,       ///< the last two entries are the targets, earlier ones are controls
    ListedTargets,    ///< the last `count` entries are the targets, earlier ones are controls
    SeparateControls, ///< targets and controls come as two lists
};

/// Which matrix entries a functor reads, and so what the dagger flag does to
/// them before they are copied to the device.
enum class MatrixRule {
    Unused,          ///< no entry read, nothing copied (S reads the flag itself)
    Dense,           ///< the whole d x d matrix: conjugate transpose
    Entry3,          ///< M3 (P, U1): conjugate
    Entries0And3,    ///< M0 and M3 (RZ): conjugate
    Entry15,         ///< M15 (CP, CR): conjugate
    LowerRightBlock, ///< M10, M11, M14, M15 (CU): conjugate transpose of the block
    Entries6And9,    ///< M6 and M9 (ISWAP, SQISWAP): conjugate
};

/// Fields shared by every functor. One-target functors use the first mask;
/// two-target functors use both (the first target is the second-last entry of
/// the qubit list). General functors read their targets from the qubit buffer.
struct BaseGateFun {
    size_t control_mask = 0;
    size_t first_mask = 0;
    size_t second_mask = 0;
    bool dagger = false;
    size_t target_count = 0;
    size_t qubit_total = 0;
    device_data_ptr* slice_list = nullptr; ///< bound when the state spans several devices
    amplitude* state = nullptr;            ///< bound when one device holds the state
    const amplitude* matrix = nullptr;     ///< the device's matrix buffer
    const size_t* qubits = nullptr;        ///< the device's qubit buffer

    /// Binds the functor to a state held whole by one device.
    void set_ptr(amplitude* slice, const amplitude* matrix_buffer, const size_t* qubit_buffer)
    {
        state = slice;
        slice_list = nullptr;
        matrix = matrix_buffer;
        qubits = qubit_buffer;
    }
    /// Binds the functor to a state spread over the slices of `list`.
    void set_ptr(device_data_ptr* list, const amplitude* matrix_buffer, const size_t* qubit_buffer)
    {
        state = nullptr;
        slice_list = list;
        matrix = matrix_buffer;
        qubits = qubit_buffer;
    }
    void set_qubit_num(size_t total) { qubit_total = total; }
};

// ---- one target: a0 = amplitude i, a1 = amplitude i + 2^target ------------

struct SingleGateFun : BaseGateFun {
    static constexpr QubitForm qubit_form = QubitForm::OneTarget;
    static constexpr MatrixRule matrix_rule = MatrixRule::Dense;

    QCUDA_HOST_DEVICE size_t insert(size_t g) const { return insert_zero(g, first_mask); }

    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        const amplitude v0 = a0;
        const amplitude v1 = a1;
        a0 = times(matrix[0], v0) + times(matrix[1], v1);
        a1 = times(matrix[2], v0) + times(matrix[3], v1);
    }
};

struct XFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        const amplitude v0 = a0;
        a0 = a1;
        a1 = v0;
    }
};

struct YFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        const amplitude v0 = a0;
        a0 = amplitude(a1.imag(), -a1.real()); // -i * a1
        a1 = amplitude(-v0.imag(), v0.real()); //  i * a0
    }
};

struct ZFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a1 = amp(i | first_mask);
        a1 = -a1;
    }
};

struct SFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a1 = amp(i | first_mask);
        a1 = dagger ? amplitude(a1.imag(), -a1.real()) : amplitude(-a1.imag(), a1.real());
    }
};

struct HFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        // The double nearest to 1/sqrt(2), as the CPU engine uses it.
        constexpr double s = 0.7071067811865476;
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        const amplitude v0 = a0;
        const amplitude v1 = a1;
        a0 = (v0 + v1) * s;
        a1 = (v0 - v1) * s;
    }
};

struct PFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Entry3;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a1 = amp(i | first_mask);
        a1 = times(matrix[3], a1);
    }
};

struct U1Fun : PFun {};

struct RZFun : SingleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Entries0And3;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        a0 = times(matrix[0], a0);
        a1 = times(matrix[3], a1);
    }
};

// ---- two targets: A = i, B = i + first mask, C = i + second mask, D = both --
// The named functors read their matrix with the first target as the high bit of
// the row and column number; DoubleGateFun reads it with the first target as the
// low bit (A, B, C, D are rows 0 to 3).

struct DoubleGateFun : BaseGateFun {
    static constexpr QubitForm qubit_form = QubitForm::TwoTargets;
    static constexpr MatrixRule matrix_rule = MatrixRule::Dense;

    QCUDA_HOST_DEVICE size_t insert(size_t g) const
    {
        const size_t low = first_mask < second_mask ? first_mask : second_mask;
        const size_t high = first_mask ^ second_mask ^ low;
        return insert_zero(insert_zero(g, low), high);
    }

    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude* x[4] = {&amp(i), &amp(i | first_mask), &amp(i | second_mask), &amp(i | first_mask | second_mask)};
        const amplitude v[4] = {*x[0], *x[1], *x[2], *x[3]};
        for (int r = 0; r < 4; ++r) {
            const amplitude* row = matrix + 4 * r;
            *x[r] = times(row[0], v[0]) + times(row[1], v[1]) + times(row[2], v[2]) + times(row[3], v[3]);
        }
    }
};

struct CNOTFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& b = amp(i | first_mask);
        amplitude& d = amp(i | first_mask | second_mask);
        const amplitude old_b = b;
        b = d;
        d = old_b;
    }
};

struct CZFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& d = amp(i | first_mask | second_mask);
        d = -d;
    }
};

struct CPFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Entry15;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& d = amp(i | first_mask | second_mask);
        d = times(matrix[15], d);
    }
};

struct CRFun : CPFun {};

struct CUFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::LowerRightBlock;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& b = amp(i | first_mask);
        amplitude& d = amp(i | first_mask | second_mask);
        const amplitude old_b = b;
        const amplitude old_d = d;
        b = times(matrix[10], old_b) + times(matrix[11], old_d);
        d = times(matrix[14], old_b) + times(matrix[15], old_d);
    }
};

struct SWAPFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Unused;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& b = amp(i | first_mask);
        amplitude& c = amp(i | second_mask);
        const amplitude old_b = b;
        b = c;
        c = old_b;
    }
};

struct ISWAPFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Entries6And9;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& b = amp(i | first_mask);
        amplitude& c = amp(i | second_mask);
        const amplitude old_b = b;
        b = times(matrix[9], c);
        c = times(matrix[6], old_b);
    }
};

struct ISWAPThetaFun : DoubleGateFun {
    static constexpr MatrixRule matrix_rule = MatrixRule::Entries6And9;
    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        amplitude& b = amp(i | first_mask);
        amplitude& c = amp(i | second_mask);
        const amplitude old_b = b;
        const amplitude old_c = c;
        c = times(matrix[5], old_c) + times(matrix[6], old_b);
        b = times(matrix[9], old_c) + times(matrix[10], old_b);
    }
};

// ---- general gates on up to five targets ----------------------------------
// The qubit buffer holds the target positions in ascending order, then one
// offset per matrix row: the sum of 2^(t_b) over the set bits b of the row
// number, t_b being the b-th target of the gate's own list.

struct ORACLEFun : DoubleGateFun {
    static constexpr QubitForm qubit_form = QubitForm::ListedTargets;
    static constexpr MatrixRule matrix_rule = MatrixRule::Dense;

    QCUDA_HOST_DEVICE size_t insert(size_t g) const
    {
        for (size_t b = 0; b < target_count; ++b)
            g = insert_zero(g, size_t(1) << qubits[b]);
        return g;
    }

    template <typename Access> QCUDA_HOST_DEVICE void apply(size_t i, const Access& amp) const
    {
        constexpr size_t kMaxSide = size_t(1) << kMaxGeneralTargets;
        const size_t side = size_t(1) << target_count;
        const size_t* offsets = qubits + target_count;
        amplitude v[kMaxSide];
        for (size_t r = 0; r < side; ++r)
            v[r] = amp(i + offsets[r]);
        for (size_t r = 0; r < side; ++r) {
            const amplitude* row = matrix + r * side;
            amplitude sum = 0;
            for (size_t c = 0; c < side; ++c)
                sum += times(row[c], v[c]);
            amp(i + offsets[r]) = sum;
        }
    }
};

struct CORACLEFun : ORACLEFun {
    static constexpr QubitForm qubit_form = QubitForm::SeparateControls;
};

// ---- measurement -----------------------------------------------------------

/// fun(j) = |amplitude of group j's base index|^2; summed over all groups it is
/// the probability that the target qubit is 0.
struct MeasureFun : SingleGateFun {
    QCUDA_HOST_DEVICE double operator()(size_t j) const
    {
        return state != nullptr ? weight(j, SliceAccess{state}) : weight(j, SliceListAccess{slice_list});
    }
    template <typename Access> QCUDA_HOST_DEVICE double weight(size_t j, const Access& amp) const
    {
        return squared_norm(amp(insert(j)));
    }
};

/// Collapses group j onto `outcome` and scales the kept amplitude.
struct NormlizeFun : SingleGateFun {
    double scale = 0;
    bool outcome = false;

    NormlizeFun() = default;
    NormlizeFun(double scale_by, bool measured) : scale(scale_by), outcome(measured) {}
    void set_measure_out(double scale_by, bool measured)
    {
        scale = scale_by;
        outcome = measured;
    }

    QCUDA_HOST_DEVICE void operator()(size_t j) const
    {
        if (state != nullptr)
            collapse(j, SliceAccess{state});
        else
            collapse(j, SliceListAccess{slice_list});
    }

    template <typename Access> QCUDA_HOST_DEVICE void collapse(size_t j, const Access& amp) const
    {
        const size_t i = insert(j);
        amplitude& a0 = amp(i);
        amplitude& a1 = amp(i | first_mask);
        if (outcome) {
            a0 = 0;
            a1 *= scale;
        } else {
            a0 *= scale;
            a1 = 0;
        }
    }
};

// ---- one gate, whatever its class -----------------------------------------

/// A gate functor of any class: the kernel for it is chosen once per gate.
struct GateFunctor {
    std::variant<XFun, YFun, ZFun, SFun, HFun, PFun, U1Fun, RZFun, SingleGateFun, CNOTFun, CZFun, CRFun, CPFun, CUFun,
                 SWAPFun, ISWAPFun, ISWAPThetaFun, DoubleGateFun, ORACLEFun, CORACLEFun>
        fun;

    BaseGateFun& base()
    {
        return std::visit([](auto& f) -> BaseGateFun& { return f; }, fun);
    }
    const BaseGateFun& base() const
    {
        return std::visit([](const auto& f) -> const BaseGateFun& { return f; }, fun);
    }
};

/// Runs one group: the base index of group g, the control test, the gate.
template <typename Fun, typename Access>
QCUDA_HOST_DEVICE inline void run_group(const Fun& fun, const Access& amp, size_t g)
{
    const size_t i = fun.insert(g);
    if ((i & fun.control_mask) == fun.control_mask)
        fun.apply(i, amp);
}

} // namespace QCuda
