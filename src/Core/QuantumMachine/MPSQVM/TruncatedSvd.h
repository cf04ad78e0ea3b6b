#pragma once
// The one split rule of the matrix-product-state engine: a thin singular value
// decomposition that keeps the values strictly above an absolute cut, with no
// cap on their number and no renormalisation of the kept ones.
#include <optional>

#include <Eigen/Dense>

namespace Zorvex3 {
namespace mps_detail {

/// Singular values at or below this (absolute) are dropped by every split.
constexpr double SVD_CUT = 1e-9;

struct TruncatedSvd {
    Eigen::MatrixXcd u; ///< the first k columns of U
    Eigen::VectorXd s;  ///< the k kept values, largest first
    Eigen::MatrixXcd v; ///< the first k columns of V (b = u diag(s) v^dagger)
};

/// The kept part of b's thin SVD; nothing when no value is above the cut or
/// when U, S or V holds a NaN (the caller reports its own error).
std::optional<TruncatedSvd> truncated_svd(const Eigen::MatrixXcd& b);

} // namespace mps_detail
} // namespace Zorvex3
