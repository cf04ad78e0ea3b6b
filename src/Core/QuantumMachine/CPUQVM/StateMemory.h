#pragma once
// Memory for state vectors. A state of 2^28 double amplitudes is 4 GiB: made
// by std::vector alone, its pages fault one at a time as one thread clears
// them, a million faults that on a virtual machine cost more than the gates.
// Here new state memory is backed by huge pages where the system has them and
// faulted in by the engine's team before it is written.
#include <complex>
#include <cstdint>
#include <vector>

namespace Zorvex3 {
namespace cpu_engine {

/// Makes `state` `count` zero amplitudes in fresh memory. The old buffer is
/// released first, so two states never live at once.
template <typename T> void fresh_state(std::vector<std::complex<T>>& state, std::uint64_t count);

/// Makes `to` a copy of `from`, in parallel; in fresh memory where the sizes
/// differ.
template <typename T> void copy_state(std::vector<std::complex<T>>& to, const std::vector<std::complex<T>>& from);

} // namespace cpu_engine
} // namespace Zorvex3
