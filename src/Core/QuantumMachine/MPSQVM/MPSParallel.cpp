/*
 * Chooses thread counts for the engine's OpenMP loops and keeps Eigen's own threading off inside
 * engine code. SerialEigen saves the thread's team and drops it to one, loop_team offers the saved
 * team to engine loops, and product splits a large product into row blocks on that team.
 */
#include "MPSParallel.h"

#include <algorithm>

#include <omp.h>

namespace Zorvex3 {
namespace mps_detail {
namespace {

/// The team the outermost SerialEigen guard of this thread found; 0 without one.
thread_local int t_team_before_guard = 0;

/// Rows of the left operand per block of a large product.
constexpr Eigen::Index PRODUCT_BLOCK_ROWS = 32;

} // namespace

int loop_team(double work)
{
    if (work < PARALLEL_WORK || omp_in_parallel())
        return 1;
    // A live guard leaves omp_get_max_threads at one, so the team it saved is offered instead.
    return t_team_before_guard > 0 ? t_team_before_guard : omp_get_max_threads();
}

// Only the guard that finds no saved team saves and sets it; nested guards change nothing.
SerialEigen::SerialEigen() : m_outermost(t_team_before_guard == 0)
{
    if (m_outermost) {
        t_team_before_guard = omp_get_max_threads();
        omp_set_num_threads(1);
    }
}

SerialEigen::~SerialEigen()
{
    if (m_outermost) {
        omp_set_num_threads(t_team_before_guard);
        t_team_before_guard = 0;
    }
}

MPS_Tensor::Matrix product(const MPS_Tensor::Matrix& a, const MPS_Tensor::Matrix& b)
{
    const SerialEigen serial;
    MPS_Tensor::Matrix out(a.rows(), b.cols());
    const double work = static_cast<double>(a.rows()) * static_cast<double>(a.cols()) * static_cast<double>(b.cols());
    if (work < PARALLEL_WORK) {
        out.noalias() = a * b;
        return out;
    }
    // Ceiling division: 70 rows give blocks of 32, 32 and 6, each writing only its own rows of
    // out.
    const Eigen::Index blocks = (a.rows() + PRODUCT_BLOCK_ROWS - 1) / PRODUCT_BLOCK_ROWS;
#pragma omp parallel for num_threads(loop_team(work)) schedule(static)
    for (Eigen::Index block = 0; block < blocks; ++block) {
        const Eigen::Index first = block * PRODUCT_BLOCK_ROWS;
        const Eigen::Index rows = std::min(PRODUCT_BLOCK_ROWS, a.rows() - first);
        out.middleRows(first, rows).noalias() = a.middleRows(first, rows) * b;
    }
    return out;
}

} // namespace mps_detail
} // namespace Zorvex3
