#include "TruncatedSvd.h"

#include "MPSParallel.h"

namespace Zorvex3 {
namespace mps_detail {
namespace {

// One-sided Jacobi is the most accurate SVD and the fastest on small blocks,
// but its cost grows so steeply that a 512 x 512 split (bond dimension 256)
// takes about a minute; divide and conquer does that one in under a second and
// agrees with it to ~1e-12. Below this side Eigen's divide and conquer runs
// Jacobi itself, so the switch only makes that choice visible here.
constexpr Eigen::Index JACOBI_UP_TO_SIDE = 16;

template <typename Svd> std::optional<TruncatedSvd> keep_above_cut(const Svd& svd)
{
    const Eigen::VectorXd& values = svd.singularValues();
    if (values.size() == 0 || values.hasNaN() || svd.matrixU().hasNaN() || svd.matrixV().hasNaN())
        return std::nullopt;
    Eigen::Index kept = 0;
    while (kept < values.size() && values(kept) > SVD_CUT)
        ++kept;
    if (kept == 0)
        return std::nullopt;
    return TruncatedSvd{svd.matrixU().leftCols(kept), values.head(kept), svd.matrixV().leftCols(kept)};
}

} // namespace

std::optional<TruncatedSvd> truncated_svd(const Eigen::MatrixXcd& b)
{
    // The split runs on the calling thread.
    const SerialEigen serial;
    constexpr unsigned thin = Eigen::ComputeThinU | Eigen::ComputeThinV;
    if (std::min(b.rows(), b.cols()) <= JACOBI_UP_TO_SIDE)
        return keep_above_cut(Eigen::JacobiSVD<Eigen::MatrixXcd>(b, thin));
    return keep_above_cut(Eigen::BDCSVD<Eigen::MatrixXcd>(b, thin));
}

} // namespace mps_detail
} // namespace Zorvex3
