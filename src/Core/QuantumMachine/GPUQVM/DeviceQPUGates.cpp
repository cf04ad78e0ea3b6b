// Gates on the GPU engine's state: the functor of each gate kind, the host
// side that sends a gate's qubits and matrix to a device, and the launches.
#include <algorithm>
#include <complex>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "DeviceState.h"

using QCuda::amplitude;
using QCuda::device_state;
using QCuda::GateFunctor;
using QCuda::MatrixRule;
using QCuda::QubitForm;
using Zorvex3::GateType;

namespace {

/// The functor class of every gate kind that has one.
const std::map<GateType, GateFunctor>& functor_table()
{
    using namespace QCuda;
    using namespace Zorvex3;
    static const std::map<GateType, GateFunctor> table = {
        {X, {XFun{}}},
        {Y, {YFun{}}},
        {Z, {ZFun{}}},
        {H, {HFun{}}},
        {S, {SFun{}}},
        {P, {PFun{}}},
        {T, {U1Fun{}}},
        {U1, {U1Fun{}}},
        {Z1, {RZFun{}}},
        {RZ, {RZFun{}}},
        {P0, {SingleGateFun{}}},
        {P1, {SingleGateFun{}}},
        {I, {SingleGateFun{}}},
        {X1, {SingleGateFun{}}},
        {Y1, {SingleGateFun{}}},
        {RX, {SingleGateFun{}}},
        {RY, {SingleGateFun{}}},
        {RPHI, {SingleGateFun{}}},
        {U2, {SingleGateFun{}}},
        {U3, {SingleGateFun{}}},
        {U4, {SingleGateFun{}}},
        {BARRIER, {SingleGateFun{}}},
        {CNOT, {CNOTFun{}}},
        {CZ, {CZFun{}}},
        {CU, {CUFun{}}},
        {CP, {CPFun{}}},
        {ISWAP, {ISWAPFun{}}},
        {SQISWAP, {ISWAPThetaFun{}}},
        {SWAP, {SWAPFun{}}},
        {P00, {DoubleGateFun{}}},
        {P11, {DoubleGateFun{}}},
        {MS, {DoubleGateFun{}}},
        {RYY, {DoubleGateFun{}}},
        {RXX, {DoubleGateFun{}}},
        {RZZ, {DoubleGateFun{}}},
        {RZX, {DoubleGateFun{}}},
        {ORACLE, {ORACLEFun{}}},
    };
    return table;
}

size_t bit(size_t qubit)
{
    return size_t(1) << qubit;
}

size_t mask_of(const size_t* first, const size_t* last)
{
    size_t mask = 0;
    for (; first != last; ++first)
        mask |= bit(*first);
    return mask;
}

/// How many targets a functor class acts on; 0 for the general ones (any).
template <typename Fun> constexpr size_t fixed_targets()
{
    if constexpr (Fun::qubit_form == QubitForm::OneTarget)
        return 1;
    else if constexpr (Fun::qubit_form == QubitForm::TwoTargets)
        return 2;
    else
        return 0;
}

/// The conjugate transpose of the d x d row-major matrix m.
void conjugate_transpose(std::vector<std::complex<double>>& m, size_t d)
{
    for (size_t r = 0; r < d; ++r) {
        for (size_t c = r; c < d; ++c) {
            const std::complex<double> upper = m[r * d + c];
            m[r * d + c] = std::conj(m[c * d + r]);
            m[c * d + r] = std::conj(upper);
        }
    }
}

void conjugate_entries(std::vector<std::complex<double>>& m, std::initializer_list<size_t> entries)
{
    for (const size_t e : entries)
        m[e] = std::conj(m[e]);
}

/// What the dagger flag does to the entries a functor class reads.
void apply_dagger(MatrixRule rule, std::vector<std::complex<double>>& m, size_t d)
{
    switch (rule) {
    case MatrixRule::Unused:
        return;
    case MatrixRule::Dense:
        conjugate_transpose(m, d);
        return;
    case MatrixRule::Entry3:
        conjugate_entries(m, {3});
        return;
    case MatrixRule::Entries0And3:
        conjugate_entries(m, {0, 3});
        return;
    case MatrixRule::Entry15:
        conjugate_entries(m, {15});
        return;
    case MatrixRule::LowerRightBlock:
        std::swap(m[11], m[14]);
        conjugate_entries(m, {10, 11, 14, 15});
        return;
    case MatrixRule::Entries6And9:
        conjugate_entries(m, {6, 9});
        return;
    }
}

} // namespace

/// One gate as every device runs it.
struct DeviceQPU::LaunchPlan {
    GateType type;
    std::vector<std::complex<double>>& matrix;
    const std::vector<size_t>& targets; ///< the qubit list; its last `count` entries are the targets
    size_t count;
    const std::vector<size_t>* controls; ///< separate controls (the controlled general gate), else null
    bool dagger;
    size_t groups;
};

namespace {

/// Sends a general gate's targets to the device: the positions in ascending
/// order, then the amplitude offset of every matrix row (bit b of the row on
/// the b-th listed target).
std::vector<size_t> general_qubit_buffer(const size_t* first, size_t count)
{
    std::vector<size_t> buffer(first, first + count);
    std::sort(buffer.begin(), buffer.end());
    const size_t side = bit(count);
    for (size_t row = 0; row < side; ++row) {
        size_t offset = 0;
        for (size_t b = 0; b < count; ++b)
            if ((row >> b) & 1)
                offset |= bit(first[b]);
        buffer.push_back(offset);
    }
    return buffer;
}

} // namespace

// ---- binding --------------------------------------------------------------------

void DeviceQPU::bind_functors(device_state& record) const
{
    const bool spread = m_device_states.size() > 1;
    const auto bind = [&](QCuda::BaseGateFun& fun) {
        if (spread)
            fun.set_ptr(record.slice_list.data(), record.matrix.data(), record.qubits.data());
        else
            fun.set_ptr(record.state.data(), record.matrix.data(), record.qubits.data());
        fun.set_qubit_num(m_qubit_num);
    };
    record.functors = functor_table();
    for (auto& [type, functor] : record.functors)
        bind(functor.base());
    bind(record.coracle);
    bind(record.measure);
    bind(record.normalize);
}

// ---- launching ------------------------------------------------------------------

GateFunctor DeviceQPU::functor_for(const device_state& record, const LaunchPlan& plan) const
{
    // A general gate on one or two targets reads its matrix as the one- and
    // two-target functors do (bit b of the row on the b-th listed target), so
    // it runs on their unrolled code.
    if (plan.type == Zorvex3::ORACLE && plan.count <= 2)
        return record.functors.at(plan.count == 1 ? Zorvex3::U4 : Zorvex3::RXX);
    if (plan.controls != nullptr)
        return GateFunctor{record.coracle};
    return record.functors.at(plan.type);
}

void DeviceQPU::exec_gate(GateType type, std::vector<std::complex<double>>& matrix, const std::vector<size_t>& qubits,
                          size_t count, bool dagger)
{
    if (m_device_states.empty())
        return;
    if (count == 0 || count > qubits.size() || count > m_qubit_num)
        throw std::runtime_error("gate qubit count error.");
    run_on_every_device({type, matrix, qubits, count, nullptr, dagger, size_t(1) << (m_qubit_num - count)});
}

void DeviceQPU::exec_gate(GateType type, std::vector<std::complex<double>>& matrix, const std::vector<size_t>& targets,
                          const std::vector<size_t>& controls, bool dagger)
{
    if (m_device_states.empty())
        return;
    if (targets.empty() || targets.size() > m_qubit_num)
        throw std::runtime_error("gate qubit count error.");
    run_on_every_device(
        {type, matrix, targets, targets.size(), &controls, dagger, size_t(1) << (m_qubit_num - targets.size())});
}

void DeviceQPU::run_on_every_device(const LaunchPlan& plan)
{
    // Qubits are checked before any device is touched: a position past the
    // state would address memory outside it.
    const auto outside = [this](size_t q) { return q >= m_qubit_num; };
    if (std::any_of(plan.targets.begin(), plan.targets.end(), outside) ||
        (plan.controls != nullptr && std::any_of(plan.controls->begin(), plan.controls->end(), outside)))
        throw std::runtime_error("qubit index out of range.");
    const auto first_target = plan.targets.end() - static_cast<std::ptrdiff_t>(plan.count);
    std::vector<size_t> sorted(first_target, plan.targets.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        throw std::runtime_error("Repeated qubit positions found.");
    if (plan.controls == nullptr && functor_table().count(plan.type) == 0)
        throw std::runtime_error("gate type");

    std::vector<GateFunctor> functors;
    functors.reserve(m_device_states.size());
    for (const auto& record : m_device_states) {
        check(m_platform->set_device(record->device_id));
        functors.push_back(prepare_on(*record, plan));
    }
    // I and BARRIER change nothing.
    if (plan.type != Zorvex3::I && plan.type != Zorvex3::BARRIER) {
        std::vector<QCuda::GateKernel> kernels;
        for (size_t d = 0; d < m_device_states.size(); ++d)
            kernels.push_back(kernel_on(d, functors[d], plan));
        check(m_platform->launch_gates(kernels));
    }
    synchronize_all();
}

GateFunctor DeviceQPU::prepare_on(device_state& record, const LaunchPlan& plan)
{
    GateFunctor functor = functor_for(record, plan);
    QCuda::Stream stream = record.stream.get();

    std::visit(
        [&](auto& fun) {
            using Fun = std::decay_t<decltype(fun)>;
            constexpr size_t fixed = fixed_targets<Fun>();
            if (fixed != 0 && plan.count != fixed)
                throw std::runtime_error("gate type");
            if (fixed == 0 && plan.count > QCuda::kMaxGeneralTargets)
                throw std::runtime_error("gate on more than 5 target qubits.");

            // Qubits: the last `count` entries are the targets, earlier ones controls.
            const size_t* list = plan.targets.data();
            const size_t* targets = list + plan.targets.size() - plan.count;
            fun.target_count = plan.count;
            fun.control_mask = plan.controls != nullptr
                                   ? mask_of(plan.controls->data(), plan.controls->data() + plan.controls->size())
                                   : mask_of(list, targets);
            if constexpr (fixed == 1) {
                fun.first_mask = bit(targets[0]);
            } else if constexpr (fixed == 2) {
                fun.first_mask = bit(targets[0]);
                fun.second_mask = bit(targets[1]);
            } else {
                const std::vector<size_t> buffer = general_qubit_buffer(targets, plan.count);
                check(m_platform->copy_to_device(record.qubits.data(), buffer.data(), buffer.size() * sizeof(size_t),
                                                 stream));
            }

            // Matrix: the entries the class reads, daggered as the class reads them.
            fun.dagger = plan.dagger;
            if constexpr (Fun::matrix_rule != MatrixRule::Unused) {
                const size_t side = bit(fixed != 0 ? fixed : plan.count);
                const size_t entries = side * side;
                if (plan.matrix.size() < entries)
                    throw std::runtime_error("gate matrix size error.");
                std::vector<std::complex<double>> sent(plan.matrix.begin(), plan.matrix.begin() + entries);
                if (plan.dagger)
                    apply_dagger(Fun::matrix_rule, sent, side);
                check(
                    m_platform->copy_to_device(record.matrix.data(), sent.data(), entries * sizeof(amplitude), stream));
            }
        },
        functor.fun);

    return functor;
}

QCuda::GateKernel DeviceQPU::kernel_on(size_t index, const GateFunctor& functor, const LaunchPlan& plan) const
{
    // The device runs the groups from the first one whose base index lies in
    // its slice up to the next device's first group.
    const size_t shift = plan.count;
    const auto first_group = [shift](size_t offset) { return (offset + bit(shift) - 1) >> shift; };
    const device_state& record = *m_device_states[index];
    const size_t start = first_group(record.offset);
    const size_t end =
        index + 1 < m_device_states.size() ? first_group(m_device_states[index + 1]->offset) : plan.groups;
    QCuda::GateKernel kernel;
    kernel.device = record.device_id;
    kernel.fun = &functor;
    kernel.stream = record.stream.get();
    kernel.launch.groups = plan.groups;
    kernel.launch.start = start;
    kernel.launch.range = end > start ? end - start : 0;
    kernel.launch.spread = m_device_states.size() > 1;
    return kernel;
}
