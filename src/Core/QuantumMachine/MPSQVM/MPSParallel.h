#pragma once
// When a loop of the matrix-product-state engine takes threads. Small bonds
// make most loops tiny, while opening a parallel region on a shared, loaded
// machine costs up to milliseconds, so a loop runs on the calling thread until
// its work (about one complex multiply-add per unit) is worth that. Every loop
// writes disjoint entries in a fixed order, so results do not depend on the
// number of threads.
#include <omp.h>

namespace Zorvex3 {
namespace mps_detail {

/// About a millisecond of serial work.
constexpr double PARALLEL_WORK = 1 << 20;

inline bool worth_threads(double work)
{
    return work >= PARALLEL_WORK && !omp_in_parallel() && omp_get_max_threads() > 1;
}

} // namespace mps_detail
} // namespace Zorvex3
