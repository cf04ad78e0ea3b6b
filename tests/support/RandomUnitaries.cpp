/*
 * Draws Haar-random unitaries through Gaussian sampling and QR from the shared engine; isometries
 * keep the leading columns of such a unitary.
 */
#include "support/RandomUnitaries.h"

namespace tavrin_test {

Eigen::MatrixXcd random_unitary(Eigen::Index dim, Zorvex3::SharedEngine& engine)
{
    Eigen::MatrixXcd z(dim, dim);
    engine.draw_with([&z](std::mt19937_64& e) {
        std::normal_distribution<double> normal;
        for (Eigen::Index i = 0; i < z.size(); ++i)
            z(i) = std::complex<double>(normal(e), normal(e));
        return 0;
    });
    const Eigen::HouseholderQR<Eigen::MatrixXcd> qr(z);
    Eigen::MatrixXcd q = qr.householderQ();
    // Scaling column k by the phase of R(k,k) fixes the phase freedom of QR.
    for (Eigen::Index k = 0; k < dim; ++k)
        q.col(k) *= qr.matrixQR()(k, k) / std::abs(qr.matrixQR()(k, k));
    return q;
}

Eigen::MatrixXcd random_isometry(Eigen::Index rows, Eigen::Index cols, Zorvex3::SharedEngine& engine)
{
    return random_unitary(rows, engine).leftCols(cols);
}

} // namespace tavrin_test
