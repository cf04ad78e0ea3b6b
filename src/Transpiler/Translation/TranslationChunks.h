#pragma once
// Cutting a gate list into chunks that are translated on threads of their own
// and joined back in order.
#include <algorithm>
#include <cstddef>
#include <future>
#include <utility>
#include <vector>

namespace Zorvex3 {

/// [begin, end) of chunk i when n gates are cut into k chunks of ceil(n/k)
/// gates; the last chunk takes the rest (and no chunk reaches past n).
inline std::pair<size_t, size_t> chunk_range(size_t n, size_t k, size_t i)
{
    const size_t size = (n + k - 1) / k;
    const size_t begin = std::min(n, i * size);
    const size_t end = i + 1 == k ? n : std::min(n, begin + size);
    return {begin, end};
}

/// work(i) for i in 0..k-1, each on its own thread; the results come back in
/// chunk order. The first failing chunk's exception is rethrown once every
/// chunk has ended.
template <typename Work> auto run_chunks(size_t k, const Work& work) -> std::vector<decltype(work(size_t{0}))>
{
    using Result = decltype(work(size_t{0}));
    std::vector<std::future<Result>> futures;
    futures.reserve(k);
    for (size_t i = 0; i < k; ++i)
        futures.push_back(std::async(std::launch::async, [&work, i] { return work(i); }));
    std::vector<Result> results;
    results.reserve(k);
    for (auto& future : futures)
        results.push_back(future.get()); // a throw here waits for the others in ~future
    return results;
}

} // namespace Zorvex3
