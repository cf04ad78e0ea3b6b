/*
 * Builds a seeded random unitary from Gaussian complex entries and the Q factor of their
 * Householder QR, so the same side and seed always give the same matrix.
 */
#include "support/StateVectorReference.h"

namespace tavrin_test {

Eigen::MatrixXcd random_unitary(Eigen::Index d, unsigned seed)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXcd m(d, d);
    for (Eigen::Index r = 0; r < d; ++r)
        for (Eigen::Index c = 0; c < d; ++c)
            m(r, c) = {normal(engine), normal(engine)};
    return Eigen::HouseholderQR<Eigen::MatrixXcd>(m).householderQ();
}

} // namespace tavrin_test
