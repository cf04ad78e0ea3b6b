/*
 * Checks the arguments of the CPU state operations, throwing std::runtime_error when no state of n
 * qubits is held and std::invalid_argument for qubits out of range, repeated targets, a wrong
 * target count or too few matrix entries. Both check_targets overloads share one template.
 * check_gate runs the single checks in a fixed order, so the first one that fails sets the
 * message.
 */
#include "GateArgumentChecks.h"

#include <stdexcept>

#include <fmt/format.h>

namespace Zorvex3 {
namespace cpu_engine {
namespace {

// Each target is checked against n, then compared only with the targets listed before it. For {2,
// 5, 2}, the third target meets the first and throws, so the message names the later copy.
template <typename Targets> void check_distinct_targets(const Targets& targets, size_t n)
{
    size_t index = 0;
    for (const size_t t : targets) {
        if (t >= n)
            throw std::invalid_argument(
                fmt::format("QStateCPU: target qubit {} is not below the qubit count {}", t, n));
        size_t other = 0;
        for (const size_t u : targets) {
            if (other++ >= index)
                break;
            if (u == t)
                throw std::invalid_argument(fmt::format("QStateCPU: qubit {} is listed twice as a target", t));
        }
        ++index;
    }
}

} // namespace

void check_loaded(size_t n, size_t amplitude_count)
{
    // n >= 64 is refused before the shift, because 1 << 64 would overflow size_t. Otherwise n = 3
    // needs exactly 8 amplitudes, and n = 0 never counts as loaded.
    if (n == 0 || n >= 64 || amplitude_count != (size_t{1} << n))
        throw std::runtime_error(fmt::format(
            "QStateCPU: no state of {} qubits is loaded ({} amplitudes); call init_state first", n, amplitude_count));
}

void check_state_size(size_t n, size_t amplitude_count)
{
    // The test is the same as in check_loaded, but a failure is reported as a bad argument rather
    // than a missing state.
    if (n == 0 || n >= 64 || amplitude_count != (size_t{1} << n))
        throw std::invalid_argument(
            fmt::format("QStateCPU: a state of {} amplitudes is not one of {} qubits", amplitude_count, n));
}

void check_target_count(size_t count, size_t expected)
{
    if (count != expected)
        throw std::invalid_argument(fmt::format("QStateCPU: the kernel takes {} targets, not {}", expected, count));
}

void check_below(const std::vector<size_t>& qubits, size_t n, const char* role)
{
    check_below(qubits.data(), qubits.size(), n, role);
}

void check_below(const size_t* qubits, size_t count, size_t n, const char* role)
{
    for (size_t i = 0; i < count; ++i)
        if (qubits[i] >= n)
            throw std::invalid_argument(
                fmt::format("QStateCPU: {} qubit {} is not below the qubit count {}", role, qubits[i], n));
}

void check_targets(std::initializer_list<size_t> targets, size_t n)
{
    check_distinct_targets(targets, n);
}

void check_targets(const std::vector<size_t>& targets, size_t n)
{
    check_distinct_targets(targets, n);
}

void check_entries(size_t entries, size_t needed)
{
    // A matrix with more entries than needed passes.
    if (entries < needed)
        throw std::invalid_argument(
            fmt::format("QStateCPU: the gate matrix has {} entries, the gate needs {}", entries, needed));
}

void check_gate(size_t n, size_t amplitude_count, std::initializer_list<size_t> targets,
                const std::vector<size_t>& controls, size_t entries, size_t needed)
{
    // The state is checked first, so a call with no loaded state reports that before any qubit
    // error.
    check_loaded(n, amplitude_count);
    check_targets(targets, n);
    check_below(controls, n, "control");
    check_entries(entries, needed);
}

} // namespace cpu_engine
} // namespace Zorvex3
