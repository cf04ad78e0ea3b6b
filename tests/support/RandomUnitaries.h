#pragma once
// Haar-random unitaries and isometries drawn from the framework's seeded
// shared engine, so a test that seeds it repeats draw for draw. Defined once in
// RandomUnitaries.cpp: the QR decomposition is heavy to compile in every user.
#include <complex>
#include <random>

#include <Eigen/Dense>

#include "Utils/RandomEngine.h"

namespace tavrin_test {

/// The Q of the QR factors of a complex Gaussian matrix, with the phases of
/// R's diagonal moved into it: a Haar-random dim x dim unitary.
Eigen::MatrixXcd random_unitary(Eigen::Index dim, Zorvex3::SharedEngine& engine);

/// The first `cols` columns of a Haar-random rows x rows unitary.
Eigen::MatrixXcd random_isometry(Eigen::Index rows, Eigen::Index cols, Zorvex3::SharedEngine& engine);

} // namespace tavrin_test
