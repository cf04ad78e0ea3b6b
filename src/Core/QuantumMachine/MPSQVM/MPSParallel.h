#pragma once
// How the matrix-product-state engine uses threads.
//
// Only the engine's own loops take threads, and only when their work pays for
// it: small bonds make most loops tiny, while opening a parallel region on a
// shared, loaded machine costs up to milliseconds. Every loop splits its work
// by sizes alone and writes disjoint entries in a fixed order, so results do
// not depend on the number of threads.
//
// Eigen's own OpenMP products are kept off inside the engine: they cost most on
// a loaded machine, they would run the splits' SVDs on many threads, and for
// large operands their sums change with the team size.
#include "Core/QuantumMachine/MPSQVM/MPSTensor.h"

namespace Zorvex3 {
namespace mps_detail {

/// Loops over fewer units (about one complex multiply-add each) stay on the
/// calling thread: some milliseconds of serial work.
constexpr double PARALLEL_WORK = 1 << 22;

/// The team for a loop of `work` units: the threads the caller may use when
/// the work pays for them and no parallel region is open, else one.
int loop_team(double work);

/// While the outermost guard on a thread lives, Eigen's products on that thread
/// (and in the loops it opens) run serially; loop_team still offers the team
/// the thread had before.
class SerialEigen {
public:
    SerialEigen();
    ~SerialEigen();
    SerialEigen(const SerialEigen&) = delete;
    SerialEigen& operator=(const SerialEigen&) = delete;

private:
    bool m_outermost;
};

/// a * b; a large product spreads fixed blocks of a's rows over the team.
MPS_Tensor::Matrix product(const MPS_Tensor::Matrix& a, const MPS_Tensor::Matrix& b);

} // namespace mps_detail
} // namespace Zorvex3
