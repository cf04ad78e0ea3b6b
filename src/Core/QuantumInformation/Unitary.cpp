#include "Core/QuantumInformation/Unitary.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <omp.h>

#include "Core/Noise/NoiseModel.h"
#include "Core/QuantumInformation/QubitOrder.h"
#include "Core/QuantumMachine/CPUQVM.h"
#include "Utils/ErrorReport.h"

namespace Zorvex3 {
namespace QuantumInformation {

namespace {

using Dense = Unitary::ComplexMatrix::Dense;

// ---------------------------------------------------------------- the simulation road

/// Up to this many matrix entries the columns run as one state on the calling
/// thread: starting threads would cost more than the work.
constexpr size_t entries_on_calling_thread = size_t{1} << 14;
/// The amplitudes of one batch of columns on a pool thread: large enough that
/// each gate's pass outweighs its per-gate cost, small enough to spread.
constexpr size_t batch_amplitudes = size_t{1} << 16;

/// Columns simulated together as one state. The column within the batch sits
/// in qubits above the circuit's, which no gate touches, so the final state
/// of a batch is exactly its block of the column-major matrix.
struct ColumnBatches {
    size_t columns; // per batch, a power of 2
    size_t count;
    size_t workers;
};

ColumnBatches plan_batches(size_t dim)
{
    if (dim * dim <= entries_on_calling_thread)
        return {dim, 1, 1};
    const size_t threads = std::max<size_t>(1, std::thread::hardware_concurrency());
    size_t columns = std::clamp<size_t>(batch_amplitudes / dim, 1, dim);
    while (columns > 1 && dim / columns < threads)
        columns /= 2;
    const size_t count = dim / columns;
    return {columns, count, std::min(threads, count)};
}

/// Keeps the engine's loops on the calling thread while it lives. Batches are
/// small or already spread over the pool: a thread team per gate would cost
/// more than the gate.
class EngineOnThisThread {
public:
    EngineOnThisThread() : m_saved(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~EngineOnThisThread() { omp_set_num_threads(m_saved); }
    EngineOnThisThread(const EngineOnThisThread&) = delete;
    EngineOnThisThread& operator=(const EngineOnThisThread&) = delete;

private:
    int m_saved;
};

/// Runs job(0) to job(count - 1) on at most `workers` threads, the calling
/// thread alone when it is one. After a job fails no new job starts; once
/// every thread has finished, the error of the lowest failed job is rethrown.
void run_on_pool(size_t count, size_t workers, const std::function<void(size_t)>& job)
{
    if (workers <= 1) {
        const EngineOnThisThread one_thread;
        for (size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(count);
    const auto work = [&] {
        const EngineOnThisThread one_thread;
        for (size_t i = next++; i < count && !failed; i = next++) {
            try {
                job(i);
            } catch (...) {
                errors[i] = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    try {
        for (size_t t = 0; t < workers; ++t)
            threads.emplace_back(work);
    } catch (...) {
        failed = true;
        for (auto& thread : threads)
            thread.join();
        throw;
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& error : errors)
        if (error)
            std::rethrow_exception(error);
}

/// Basis states base .. base + columns - 1 of a dim-sized space, stacked:
/// amplitude j * dim + (base + j) is 1.
Unitary::Amplitudes stacked_basis_states(size_t dim, size_t base, size_t columns)
{
    Unitary::Amplitudes initial(dim * columns);
    for (size_t j = 0; j < columns; ++j)
        initial[j * dim + base + j] = 1;
    return initial;
}

size_t highest_qubit(const std::vector<size_t>& qubits)
{
    return *std::max_element(qubits.begin(), qubits.end());
}

// ---------------------------------------------------------------- the ordered-list road

std::runtime_error ordered_error(const std::string& code_pos, const std::string& requirement,
                                 const std::string& problem)
{
    return std::runtime_error("\nError:\n\t<Code Pos>" + code_pos + "\n\t<Requstment>" + requirement + "\n\t<Problem>" +
                              problem + "\n");
}

void check_order(const std::vector<size_t>& order, const std::string& code_pos)
{
    if (order.size() > max_matrix_qubits || !is_index_permutation(order))
        throw ordered_error(code_pos,
                            "all_qbits_with_order must be a permutation of 0 to all_qbits_with_order.size() - 1, "
                            "with at most " +
                                std::to_string(max_matrix_qubits) + " qbits.",
                            "Here,all_qbits_with_order isn't.");
}

std::runtime_error empty_order_error()
{
    return std::runtime_error(std::string("\nError: ") + "\t<Code Pos> : Unitary Unitary::Unitary\n" +
                              "\t<Requirement>: The input all_qbits_with_order.size() shuldn't be 0.\n" +
                              "\t<Problem>:Here, all_qbits_with_order.size() == 0.\n");
}

bool has_matrix(GateType kind)
{
    const int value = static_cast<int>(kind);
    return (value >= P0 && value <= S) || (value >= P && value <= TOFFOLI);
}

} // namespace

// ---------------------------------------------------------------- constructors

Unitary::Unitary(const QCircuit& circuit, SystemType)
{
    const std::vector<size_t> qubits = circuit.qubits();
    if (qubits.empty()) {
        m_entries = Dense::Identity(1, 1);
        return;
    }
    const size_t qubit_count = highest_qubit(qubits) + 1;
    if (qubit_count > max_matrix_qubits)
        ZORVEX_THROW(std::runtime_error,
                     "the unitary of a circuit on qubits 0 to " << qubit_count - 1 << " is too large to build");
    const size_t dim = size_t{1} << qubit_count;
    const auto side = static_cast<Eigen::Index>(dim);
    m_entries.resize(side, side);

    const QProg program(circuit);
    const ColumnBatches batches = plan_batches(dim);
    run_on_pool(batches.count, batches.workers, [&](size_t batch) {
        const size_t base = batch * batches.columns;
        QProg own_copy = program; // a program's caches are not shared between threads
        Amplitudes out;
        evolve_cols(own_copy, stacked_basis_states(dim, base, batches.columns), out);
        if (out.size() != dim * batches.columns)
            throw std::out_of_range("Unitary: the run of columns " + std::to_string(base) + " to " +
                                    std::to_string(base + batches.columns - 1) + " gave " + std::to_string(out.size()) +
                                    " amplitudes");
        std::copy(out.begin(), out.end(), m_entries.data() + static_cast<std::ptrdiff_t>(base * dim));
    });
}

Unitary::Unitary(std::vector<size_t> order, const QGate& gate, SystemType type)
{
    if (order.empty())
        throw empty_order_error();
    m_entries = from_gate(order, gate, type).entries();
}

Unitary::Unitary(std::vector<size_t> order, const QCircuit& circuit, SystemType type)
{
    if (order.empty())
        throw empty_order_error();
    m_entries = from_circuit(order, circuit, type).entries();
}

// ---------------------------------------------------------------- one run

void Unitary::evolve_cols(QProg& program, const Amplitudes& initial, Amplitudes& out)
{
    CPUQVM<double> machine;
    machine.init_state(initial);
    machine.run(program, 1, NoiseModel());
    out = std::move(machine.result().m_state);
}

// ---------------------------------------------------------------- on an ordered list

Unitary::ComplexMatrix Unitary::from_gate(std::vector<size_t>& order, const QGate& gate, SystemType)
{
    std::vector<size_t> gate_qubits = gate.qubits();
    for (const auto qubit : gate_qubits)
        if (!contains(order, qubit))
            throw ordered_error("Unitary Unitary::from_gate", "qgate's qbits must be in all_qbits_with_order.",
                                "Here,some qbits of qgate aren't in all_qbits_with_order..");
    check_order(order, "Unitary Unitary::from_gate");

    Dense own;
    if (has_matrix(gate.gate_type()))
        own = gate.matrix(true);
    else if (gate.gate_type() == BARRIER)
        own = Dense::Identity(Eigen::Index{1} << gate_qubits.size(), Eigen::Index{1} << gate_qubits.size());
    else
        throw std::runtime_error(std::string("\nError: ") + "\t<Code Pos> : Unitary Unitary::from_gate\n" +
                                 "\t<Problem>:Don't support the GateType with enum val :" +
                                 std::to_string(static_cast<int>(gate.gate_type())) + "\n");
    // matrix(true) has the gate's smallest qubit as its least significant
    // bit; listed from the highest down, its qubits read as the order does.
    std::sort(gate_qubits.rbegin(), gate_qubits.rend());
    return ComplexMatrix(std::move(own)).convert(gate_qubits, order);
}

Unitary::ComplexMatrix Unitary::from_circuit(std::vector<size_t>& order, const QCircuit& circuit, SystemType type)
{
    if (order.empty())
        throw ordered_error("Unitary Unitary::from_circuit", "all_qbits_with_order.size() shuldn't be 0",
                            "Here,all_qbits_with_order.size() == 0.");
    check_order(order, "Unitary Unitary::from_circuit");
    ComplexMatrix product(size_t{1} << order.size());
    for (const auto& gate : circuit.gate_operations(false))
        product = from_gate(order, gate, type).matrix_multply_on_left(product);
    return product;
}

Unitary::ComplexMatrix Unitary::matrix_from_gate(const QGate& gate)
{
    return ComplexMatrix(gate.matrix(false));
}

Unitary::ComplexMatrix Unitary::toffoli_matrix()
{
    Dense toffoli = Dense::Identity(8, 8);
    toffoli.row(6).swap(toffoli.row(7));
    return ComplexMatrix(std::move(toffoli));
}

size_t Unitary::get_circuit_max_qbit_idx(const QCircuit& circuit)
{
    size_t highest = 0;
    for (const auto& gate : circuit.gate_operations(false))
        for (const auto qubit : gate.qubits())
            highest = std::max(highest, qubit);
    return highest;
}

} // namespace QuantumInformation
} // namespace Zorvex3
