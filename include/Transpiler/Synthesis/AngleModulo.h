#pragma once
// Floating-point remainders that fold angles into [0, y) for the two-qubit synthesis.
#include <Eigen/Dense>

/// fmod(x, y) moved into [0, y) for positive y: a negative remainder gets y added.
/// y = 0 gives what fmod gives (not a number).
double mod(double x, double y);

/// Element-wise floored remainder x - floor(x / y) * y.
Eigen::ArrayXd modArray(const Eigen::ArrayXd& x, double y);
