#pragma once
// Dense gates worked out amplitude by amplitude in a chosen precision and a
// chosen order of operations, to check engine kernels bit for bit: the fused
// multiply-add chain of the AVX2 kernels and the rounded products summed in
// column order of the portable kernels.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrin_test {

/// Row r of m times the inputs x, by the fused chain: re = Re m0 Re x0, then
/// re -= Im m0 Im x0; im = Im m0 Re x0, then im += Re m0 Im x0; then for every
/// further k: re += Re mk Re xk; re -= Im mk Im xk; im += Im mk Re xk;
/// im += Re mk Im xk, each with one rounding.
template <typename T> struct FusedChainRow {
    std::complex<T> operator()(const std::complex<T>* row, const std::complex<T>* x, size_t d) const
    {
        T re = row[0].real() * x[0].real();
        re = std::fma(-row[0].imag(), x[0].imag(), re);
        T im = row[0].imag() * x[0].real();
        im = std::fma(row[0].real(), x[0].imag(), im);
        for (size_t k = 1; k < d; ++k) {
            re = std::fma(row[k].real(), x[k].real(), re);
            re = std::fma(-row[k].imag(), x[k].imag(), re);
            im = std::fma(row[k].imag(), x[k].real(), im);
            im = std::fma(row[k].real(), x[k].imag(), im);
        }
        return {re, im};
    }
};

/// Row r of m times the inputs x as rounded products (re = mr xr - mi xi,
/// im = mr xi + mi xr) added in column order.
template <typename T> struct ProductSumRow {
    std::complex<T> operator()(const std::complex<T>* row, const std::complex<T>* x, size_t d) const
    {
        std::complex<T> sum;
        for (size_t k = 0; k < d; ++k) {
            // volatile keeps a compiler from fusing the product into the sum.
            volatile T rr = row[k].real() * x[k].real(), ii = row[k].imag() * x[k].imag();
            volatile T ri = row[k].real() * x[k].imag(), ir = row[k].imag() * x[k].real();
            const std::complex<T> product(rr - ii, ri + ir);
            sum = k == 0 ? product : std::complex<T>(sum.real() + product.real(), sum.imag() + product.imag());
        }
        return sum;
    }
};

/// The matrix m (d x d, row-major, bit f of its index the f-th smallest target)
/// applied to every group of `targets` whose control qubits are all 1, each new
/// amplitude by `row_times`. The matrix is taken as given: round it to T and
/// conjugate-transpose it before the call where the engine does.
template <typename T, typename RowTimes>
std::vector<std::complex<T>> apply_dense_reference(const std::vector<std::complex<T>>& state,
                                                   std::vector<size_t> targets, const std::vector<std::complex<T>>& m,
                                                   const std::vector<size_t>& controls, RowTimes row_times)
{
    std::sort(targets.begin(), targets.end());
    const size_t d = size_t{1} << targets.size();
    std::uint64_t target_mask = 0, control_mask = 0;
    for (const size_t t : targets)
        target_mask |= std::uint64_t{1} << t;
    for (const size_t c : controls)
        control_mask |= std::uint64_t{1} << c;
    std::vector<std::complex<T>> out = state;
    std::vector<std::complex<T>> x(d);
    std::vector<size_t> member(d);
    for (size_t base = 0; base < state.size(); ++base) {
        if ((base & target_mask) != 0 || (base & control_mask) != control_mask)
            continue;
        for (size_t j = 0; j < d; ++j) {
            member[j] = base;
            for (size_t f = 0; f < targets.size(); ++f)
                if ((j >> f) & 1)
                    member[j] |= size_t{1} << targets[f];
            x[j] = state[member[j]];
        }
        for (size_t r = 0; r < d; ++r)
            out[member[r]] = row_times(m.data() + r * d, x.data(), d);
    }
    return out;
}

/// The entries of a double matrix rounded to T, conjugate-transposed when dagger.
template <typename T>
std::vector<std::complex<T>> matrix_in(const std::vector<std::complex<double>>& m, size_t d, bool dagger)
{
    std::vector<std::complex<T>> out(d * d);
    for (size_t r = 0; r < d; ++r)
        for (size_t c = 0; c < d; ++c) {
            const std::complex<double> e = dagger ? std::conj(m[c * d + r]) : m[r * d + c];
            out[r * d + c] = {static_cast<T>(e.real()), static_cast<T>(e.imag())};
        }
    return out;
}

/// A state of doubles in precision T.
template <typename T> std::vector<std::complex<T>> state_in(const std::vector<std::complex<double>>& state)
{
    std::vector<std::complex<T>> out(state.size());
    for (size_t i = 0; i < state.size(); ++i)
        out[i] = {static_cast<T>(state[i].real()), static_cast<T>(state[i].imag())};
    return out;
}

} // namespace tavrin_test
