/*
 * Reduces angles into the range [0, y) for positive y, for a single value or element-wise over an
 * array.
 */
#include "Transpiler/Synthesis/AngleModulo.h"

#include <cmath>

double mod(double x, double y)
{
    const double r = std::fmod(x, y);
    return r < 0 ? r + y : r;
}

Eigen::ArrayXd modArray(const Eigen::ArrayXd& x, double y)
{
    return x.unaryExpr([y](double v) { return std::fma(-std::floor(v / y), y, v); });
}
