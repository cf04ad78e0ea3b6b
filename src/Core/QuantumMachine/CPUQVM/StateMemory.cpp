#include "StateMemory.h"

#include <algorithm>

#include "AmplitudeLoops.h"
#include "Utils/HugePages.h"

namespace Zorvex3 {
namespace cpu_engine {
namespace {

/// Smaller states are left to fault as they are cleared: few pages, and no
/// system call on a small state's way.
constexpr std::uint64_t large_state_bytes = std::uint64_t{1} << 21;

} // namespace

template <typename T> void fresh_state(std::vector<std::complex<T>>& state, std::uint64_t count)
{
    std::vector<std::complex<T>>().swap(state);
    constexpr std::uint64_t size = sizeof(std::complex<T>);
    if (count * size < large_state_bytes) {
        state.resize(count);
        return;
    }
    state.reserve(count);
    char* const bytes = reinterpret_cast<char*>(state.data());
    Utils::advise_huge_pages(bytes, count * size);
    parallel_ranges(count, [bytes](std::uint64_t begin, std::uint64_t end, int) {
        Utils::fault_in_pages(bytes + begin * size, (end - begin) * size);
    });
    // Clears memory already in place: no fault is left to take.
    state.resize(count);
}

template <typename T> void copy_state(std::vector<std::complex<T>>& to, const std::vector<std::complex<T>>& from)
{
    if (to.size() != from.size())
        fresh_state(to, from.size());
    std::complex<T>* const dst = to.data();
    const std::complex<T>* const src = from.data();
    parallel_ranges(from.size(), [dst, src](std::uint64_t begin, std::uint64_t end, int) {
        std::copy(src + begin, src + end, dst + begin);
    });
}

template void fresh_state(std::vector<std::complex<float>>&, std::uint64_t);
template void fresh_state(std::vector<std::complex<double>>&, std::uint64_t);
template void copy_state(std::vector<std::complex<float>>&, const std::vector<std::complex<float>>&);
template void copy_state(std::vector<std::complex<double>>&, const std::vector<std::complex<double>>&);

} // namespace cpu_engine
} // namespace Zorvex3
