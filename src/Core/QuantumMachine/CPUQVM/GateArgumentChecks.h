#pragma once
// The checks every operation of the CPU state engine makes once per call,
// before it changes anything: a loaded state, qubits below the qubit count,
// distinct targets and enough matrix entries. A control that is also a target
// is not refused: such a gate changes nothing.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace Zorvex3 {
namespace cpu_engine {

/// std::runtime_error unless the amplitude vector holds the 2^n amplitudes of n >= 1 qubits.
void check_loaded(size_t n, size_t amplitude_count);

/// std::invalid_argument unless a state vector of `amplitude_count` entries holds
/// the 2^n amplitudes of n (1 to 63) qubits.
void check_state_size(size_t n, size_t amplitude_count);

/// std::invalid_argument unless a kernel for `expected` targets gets that many.
void check_target_count(size_t count, size_t expected);

/// std::invalid_argument unless every qubit is below n; `role` names them in the message.
void check_below(const std::vector<size_t>& qubits, size_t n, const char* role);
void check_below(const size_t* qubits, size_t count, size_t n, const char* role);

/// std::invalid_argument unless the targets are below n and distinct.
void check_targets(std::initializer_list<size_t> targets, size_t n);
void check_targets(const std::vector<size_t>& targets, size_t n);

/// std::invalid_argument unless the matrix has at least `needed` entries.
void check_entries(size_t entries, size_t needed);

/// All of the above for a gate on one or two targets.
void check_gate(size_t n, size_t amplitude_count, std::initializer_list<size_t> targets,
                const std::vector<size_t>& controls, size_t entries, size_t needed);

} // namespace cpu_engine
} // namespace Zorvex3
