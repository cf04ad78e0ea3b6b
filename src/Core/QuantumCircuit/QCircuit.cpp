/*
 * Keeps a circuit as an ordered list of elements, each a gate or a nested circuit, plus two lazy
 * descriptions applied only when the circuit is flattened. Control runs each add their qubits to
 * the first count elements, and dagger runs are consecutive lengths from the front, each with a
 * flag. Appending clamps both to the current size before adding the element and marks the qubit
 * cache held in the register stale, so the next read rebuilds it. dagger_in_place reverses the
 * list and the dagger runs together so the runs keep describing the same elements. gate_operations
 * copies the elements, applies controls then daggers, and recurses into nested circuits.
 */
#include "Core/QuantumCircuit/QCircuit.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include <fmt/format.h>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "RemapTables.h"
#include "UniqueIndexList.h"

namespace Zorvex3 {

// The name generator's state lives in the circuit unit.
std::map<std::string, int> NameGenerator::counter_;
std::mutex NameGenerator::mutex_;

std::string NameGenerator::get_unique_name(const std::string& prefix)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Each prefix counts from 0 on its own, so two calls with "QCircuit" return "QCircuit_0" and
    // then "QCircuit_1"; the lock serializes the map update across threads.
    const int number = counter_[prefix]++;
    return prefix + "_" + std::to_string(number);
}

namespace {

bool contains(const std::vector<size_t>& list, size_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

/// Adds controls to one element: a gate skips those it holds; a nested circuit
/// skips those already among its controls, so two control runs covering it
/// add a shared qubit once.
void add_controls_to_element(CircuitElement& element, const std::vector<size_t>& controls)
{
    if (auto* gate = std::get_if<QGate>(&element)) {
        gate->add_control_in_place(controls);
        return;
    }
    auto& circuit = std::get<QCircuit>(element);
    const auto held = circuit.control_qubits();
    // missing also drops repeats inside controls itself.
    std::vector<size_t> missing;
    for (const auto control : controls)
        if (!contains(held, control) && !contains(missing, control))
            missing.push_back(control);
    circuit.add_control_in_place(missing);
}

void dagger_element(CircuitElement& element)
{
    // Every alternative of CircuitElement must provide dagger_in_place.
    std::visit([](auto& operation) { operation.dagger_in_place(); }, element);
}

} // namespace

// ---------------------------------------------------------------- construction

QCircuit::QCircuit()
    : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QCircuit")), m_covered(0), m_nesting(1)
{
}

QCircuit::QCircuit(size_t n) : QCircuit()
{
    m_operations.reserve(100 * n);
    *m_register = QuantumRegister(static_cast<int>(n), "", {});
}

QCircuit::QCircuit(const QCircuit& other) = default;
QCircuit::QCircuit(QCircuit&& other) noexcept = default;
QCircuit& QCircuit::operator=(const QCircuit& other) = default;
QCircuit& QCircuit::operator=(QCircuit&& other) noexcept = default;
QCircuit::~QCircuit() = default;

template <typename Operation> QCircuit& QCircuit::append_operation(Operation&& operation)
{
    // The depth is read before the element is moved into the list; a nested circuit raises it
    // through depth_around.
    size_t depth = nesting_depth();
    if constexpr (std::is_same_v<std::decay_t<Operation>, QCircuit>)
        depth = std::max(depth, depth_around(operation.nesting_depth()));
    // Clamping first matters after clear(), which empties the list but keeps the runs: without it,
    // a stale control or dagger run would cover the new element.
    drop_runs_beyond_end();
    m_operations.emplace_back(std::forward<Operation>(operation));
    m_nesting = depth;
    register_part().m_cache_valid = false;
    return *this;
}

QCircuit& QCircuit::operator<<(QGate gate)
{
    return append_operation(std::move(gate));
}

QCircuit& QCircuit::operator<<(QCircuit circuit)
{
    return append_operation(std::move(circuit));
}

void QCircuit::drop_runs_beyond_end()
{
    // Control counts only shrink here. Dagger runs are cut at n, e.g. runs {(3, true), (2, false)}
    // with m_covered 5 and n 4 become {(3, true), (1, false)}.
    const size_t n = m_operations.size();
    for (auto& run : m_control_runs)
        run.first = std::min(run.first, n);
    if (m_covered <= n)
        return;
    std::vector<DaggerRun> kept;
    size_t start = 0;
    for (const auto& [length, daggered] : m_dagger_runs) {
        if (start >= n)
            break;
        kept.emplace_back(std::min(length, n - start), daggered);
        start += length;
    }
    m_dagger_runs = std::move(kept);
    m_covered = n;
}

// ---------------------------------------------------------------- controls

QCircuit& QCircuit::add_control_in_place(const std::vector<size_t>& controls)
{
    // The qubits in use, existing controls included, are read once before the loop; a control
    // among them throws.
    const auto used = qubits();
    for (const auto control : controls) {
        const size_t n = m_operations.size();
        // A new run starts at the current size unless the last run already has it. Every run then
        // receives the control, so earlier runs hold every later run's controls, and each control
        // reaches all elements present when it was added.
        if (m_control_runs.empty() || m_control_runs.back().first != n)
            m_control_runs.emplace_back(n, std::vector<size_t>{});
        if (contains(used, control))
            throw std::runtime_error(fmt::format("You have set an illegal control qubit {}.", control));
        for (auto& run : m_control_runs)
            run.second.push_back(control);
    }
    return *this;
}

void QCircuit::control_in_place(const std::vector<size_t>& controls)
{
    add_control_in_place(controls);
}

QCircuit QCircuit::control(const std::vector<size_t>& controls) const
{
    QCircuit copy(*this);
    copy.control_in_place(controls);
    return copy;
}

void QCircuit::clear_control()
{
    m_control_runs.clear();
}

std::vector<size_t> QCircuit::control_qubits() const
{
    return m_control_runs.empty() ? std::vector<size_t>{} : m_control_runs.front().second;
}

// ---------------------------------------------------------------- dagger

QCircuit& QCircuit::dagger_in_place()
{
    // Partial control runs are baked into their elements before the reversal, which would
    // otherwise move the elements those runs cover.
    drop_runs_beyond_end();
    settle_partial_control_runs();
    // Example: elements A, B, C with runs {(2, true)} become C, B, A. The flags flip to {(2,
    // false)}, the uncovered tail C adds (1, true), and reversing gives {(1, true), (2, false)}: C
    // daggered, B and A not.
    for (auto& run : m_dagger_runs)
        run.second = !run.second;
    std::reverse(m_operations.begin(), m_operations.end());
    const size_t n = m_operations.size();
    if (m_covered != n)
        m_dagger_runs.emplace_back(n - m_covered, true);
    std::reverse(m_dagger_runs.begin(), m_dagger_runs.end());
    m_covered = n;
    return *this;
}

void QCircuit::settle_partial_control_runs()
{
    const size_t n = m_operations.size();
    // A run is partial when it covers some but not all elements; runs covering none or all are
    // unchanged by reversal.
    const auto partial = [n](const ControlRun& run) { return run.first > 0 && run.first < n; };
    if (std::none_of(m_control_runs.begin(), m_control_runs.end(), partial))
        return;
    for (const auto& run : m_control_runs) {
        if (!partial(run))
            continue;
        for (size_t i = 0; i < run.first; ++i)
            add_controls_to_element(m_operations[i], run.second);
    }
    m_control_runs.erase(std::remove_if(m_control_runs.begin(), m_control_runs.end(), partial), m_control_runs.end());
    // The elements now hold the baked controls, and the cache is built from element controls, so
    // it is stale.
    register_part().m_cache_valid = false;
}

QCircuit& QCircuit::set_dagger(bool dagger)
{
    // Only the first element's flag is consulted; a mismatch toggles the whole circuit.
    if (is_dagger(0) != dagger)
        dagger_in_place();
    return *this;
}

QCircuit QCircuit::dagger() const
{
    QCircuit copy(*this);
    copy.dagger_in_place();
    return copy;
}

bool QCircuit::is_dagger(const size_t& position) const
{
    size_t start = 0;
    for (const auto& [length, daggered] : m_dagger_runs) {
        if (position < start + length)
            return daggered;
        start += length;
    }
    // Positions past the covered length count as not daggered.
    return false;
}

// ---------------------------------------------------------------- operations and qubits

QuantumRegister& QCircuit::register_part() const
{
    // The register is created on demand, even from a const method, so the cache always has a home.
    if (!m_register)
        m_register.emplace();
    return *m_register;
}

void QCircuit::clear()
{
    m_operations.clear();
}

void QCircuit::update_qubits_cache() const
{
    auto& cache = register_part();
    if (cache.m_cache_valid)
        return;
    QubitCacheFiller filler(cache);
    // Each element contributes its targets and its own controls; controls from this circuit's runs
    // are left out and are added by qubits().
    for (const auto& operation : m_operations) {
        std::visit(
            [&filler](const auto& element) {
                filler.add(element.qubits());
                filler.add(element.control_qubits());
            },
            operation);
    }
    cache.m_cache_valid = true;
}

std::vector<size_t> QCircuit::qubits() const
{
    update_qubits_cache();
    // Run controls come first in the result, followed by the cached qubits.
    auto result = control_qubits();
    const auto& cached = register_part().m_qubits;
    result.insert(result.end(), cached.begin(), cached.end());
    return result;
}

std::vector<size_t> QCircuit::target_qubits() const
{
    update_qubits_cache();
    return register_part().m_qubits;
}

// ---------------------------------------------------------------- flattening

void QCircuit::apply_control_runs(std::vector<CircuitElement>& operations) const
{
    for (const auto& [count, controls] : m_control_runs) {
        // Counts beyond the list are cut, matching the clamp done on append.
        const size_t end = std::min(count, operations.size());
        for (size_t i = 0; i < end; ++i)
            add_controls_to_element(operations[i], controls);
    }
}

void QCircuit::apply_dagger_runs(std::vector<CircuitElement>& operations) const
{
    size_t start = 0;
    // Runs lie end to end from position 0; elements past the last run stay as stored.
    for (const auto& [length, daggered] : m_dagger_runs) {
        const size_t end = std::min(start + length, operations.size());
        if (daggered)
            for (size_t i = start; i < end; ++i)
                dagger_element(operations[i]);
        start += length;
    }
}

std::vector<CircuitElement> QCircuit::operations_with_runs_applied() const
{
    // Works on a copy. Controls go on before daggering, so each dagger applies to the already
    // controlled element.
    auto operations = m_operations;
    apply_control_runs(operations);
    apply_dagger_runs(operations);
    return operations;
}

namespace {

void collect_from(const std::vector<CircuitElement>& operations, std::vector<QGate>& out, bool only_two_qubit)
{
    for (const auto& operation : operations) {
        if (const auto* gate = std::get_if<QGate>(&operation)) {
            // The two-qubit filter counts a gate's qubits after run controls are added, while
            // nested circuits filter their own flattened gates.
            if (!only_two_qubit || gate->qubits_num() == 2)
                out.push_back(*gate);
        } else {
            const auto nested = std::get<QCircuit>(operation).gate_operations(only_two_qubit);
            out.insert(out.end(), std::make_move_iterator(nested.begin()), std::make_move_iterator(nested.end()));
        }
    }
}

} // namespace

void QCircuit::collect_gates(std::vector<QGate>& out, bool only_two_qubit) const
{
    // Without runs the stored elements are read directly, sparing the copy.
    if (has_runs())
        collect_from(operations_with_runs_applied(), out, only_two_qubit);
    else
        collect_from(m_operations, out, only_two_qubit);
}

std::vector<QGate> QCircuit::gate_operations(bool only_two_qubit) const
{
    std::vector<QGate> gates;
    // Reserves one slot per top-level element; nested circuits may add more gates and the filter
    // may keep fewer.
    gates.reserve(m_operations.size());
    collect_gates(gates, only_two_qubit);
    return gates;
}

// ---------------------------------------------------------------- remapping

void QCircuit::remap_through(const QubitImage& image)
{
    // Nested circuits are remapped recursively, then run controls, and the cache is remapped in
    // place instead of being rebuilt.
    for (auto& operation : m_operations) {
        if (auto* gate = std::get_if<QGate>(&operation))
            gate->remap_qubits(image);
        else
            std::get<QCircuit>(operation).remap_through(image);
    }
    for (auto& run : m_control_runs)
        for (auto& control : run.second)
            control = image(control);
    remap_qubit_cache(register_part(), image);
}

QCircuit& QCircuit::remap(const std::vector<int>& new_qubits)
{
    // Needs at least as many new indices as distinct used qubits; an empty circuit accepts any
    // list.
    const auto used = sorted_unique(qubits());
    if (!used.empty() && new_qubits.size() < used.size())
        ZORVEX_THROW(std::runtime_error, "remap qubits size error.");
    refuse_bad_entries(new_qubits, "remap_qubits");
    remap_through(sorted_index_image(used, new_qubits));
    return *this;
}

QCircuit& QCircuit::remap(std::initializer_list<int> new_qubits)
{
    return remap(std::vector<int>(new_qubits));
}

QCircuit& QCircuit::remap(const std::map<size_t, size_t>& mapping)
{
    // A mapping that sends two qubits to the same target is refused before anything changes.
    refuse_duplicate_targets(mapping);
    remap_through(image_of(mapping));
    return *this;
}

} // namespace Zorvex3
