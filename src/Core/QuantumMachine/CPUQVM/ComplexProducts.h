#pragma once
// Products of amplitudes with fixed matrix entries, the arithmetic of the
// generic kernels. An entry m is prepared once per gate, so that m * x costs
// two multiplications and one addition on the pair (re, im) of x held in one
// SSE2 register (x86-64 always has it):
//   m * x = (xr, xi) * (mr, mr) + (xi, xr) * (-mi, mi).
// Its bits equal those of the written-out product (xr mr - xi mi, xr mi + xi mr):
// each part is two rounded products and one rounded sum in either form.
#include <complex>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvex3 {
namespace cpu_engine {

#if defined(__SSE2__)

template <typename T> struct ComplexLanes;

template <> struct ComplexLanes<double> {
    __m128d v;

    static ComplexLanes load(const std::complex<double>& x)
    {
        return {_mm_loadu_pd(reinterpret_cast<const double*>(&x))};
    }
    void store(std::complex<double>& x) const { _mm_storeu_pd(reinterpret_cast<double*>(&x), v); }
    ComplexLanes swapped() const { return {_mm_shuffle_pd(v, v, 1)}; }
    static ComplexLanes broadcast(double value) { return {_mm_set1_pd(value)}; }
    static ComplexLanes alternating(double low, double high) { return {_mm_set_pd(high, low)}; }
    friend ComplexLanes operator+(ComplexLanes a, ComplexLanes b) { return {_mm_add_pd(a.v, b.v)}; }
    friend ComplexLanes operator*(ComplexLanes a, ComplexLanes b) { return {_mm_mul_pd(a.v, b.v)}; }
};

// A complex<float> fills the two low lanes; the upper two are never stored.
template <> struct ComplexLanes<float> {
    __m128 v;

    static ComplexLanes load(const std::complex<float>& x)
    {
        return {_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&x)))};
    }
    void store(std::complex<float>& x) const { _mm_store_sd(reinterpret_cast<double*>(&x), _mm_castps_pd(v)); }
    ComplexLanes swapped() const { return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static ComplexLanes broadcast(float value) { return {_mm_set1_ps(value)}; }
    static ComplexLanes alternating(float low, float high) { return {_mm_setr_ps(low, high, low, high)}; }
    friend ComplexLanes operator+(ComplexLanes a, ComplexLanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend ComplexLanes operator*(ComplexLanes a, ComplexLanes b) { return {_mm_mul_ps(a.v, b.v)}; }
};

/// An amplitude with its swapped copy, loaded once and used by every row.
template <typename T> struct LoadedAmplitude {
    ComplexLanes<T> x, swapped;

    [[gnu::always_inline]] static LoadedAmplitude load(const std::complex<T>& a)
    {
        const ComplexLanes<T> x = ComplexLanes<T>::load(a);
        return {x, x.swapped()};
    }
};

/// A matrix entry prepared for products.
template <typename T> struct PreparedEntry {
    ComplexLanes<T> real, imag;

    PreparedEntry() = default;
    explicit PreparedEntry(const std::complex<T>& m)
        : real(ComplexLanes<T>::broadcast(m.real())), imag(ComplexLanes<T>::alternating(-m.imag(), m.imag()))
    {
    }
    [[gnu::always_inline]] ComplexLanes<T> operator*(const LoadedAmplitude<T>& a) const
    {
        return a.x * real + a.swapped * imag;
    }
};

/// row[0] a0 + row[1] a1 (+ row[2] a2 + row[3] a3), summed in that order, stored into out.
template <typename T>
[[gnu::always_inline]] inline void store_row(std::complex<T>& out, const PreparedEntry<T>* row,
                                             const LoadedAmplitude<T>& a0, const LoadedAmplitude<T>& a1)
{
    (row[0] * a0 + row[1] * a1).store(out);
}

template <typename T>
[[gnu::always_inline]] inline void store_row(std::complex<T>& out, const PreparedEntry<T>* row,
                                             const LoadedAmplitude<T>& a0, const LoadedAmplitude<T>& a1,
                                             const LoadedAmplitude<T>& a2, const LoadedAmplitude<T>& a3)
{
    (row[0] * a0 + row[1] * a1 + row[2] * a2 + row[3] * a3).store(out);
}

#else

// Without SSE2 the same arithmetic is written out on the parts.
template <typename T> struct LoadedAmplitude {
    std::complex<T> x;
    static LoadedAmplitude load(const std::complex<T>& a) { return {a}; }
};

template <typename T> struct PreparedEntry {
    std::complex<T> m;
    PreparedEntry() = default;
    explicit PreparedEntry(const std::complex<T>& entry) : m(entry) {}
    std::complex<T> operator*(const LoadedAmplitude<T>& a) const
    {
        return {m.real() * a.x.real() - m.imag() * a.x.imag(), m.real() * a.x.imag() + m.imag() * a.x.real()};
    }
};

template <typename T>
inline void store_row(std::complex<T>& out, const PreparedEntry<T>* row, const LoadedAmplitude<T>& a0,
                      const LoadedAmplitude<T>& a1)
{
    out = row[0] * a0 + row[1] * a1;
}

template <typename T>
inline void store_row(std::complex<T>& out, const PreparedEntry<T>* row, const LoadedAmplitude<T>& a0,
                      const LoadedAmplitude<T>& a1, const LoadedAmplitude<T>& a2, const LoadedAmplitude<T>& a3)
{
    out = row[0] * a0 + row[1] * a1 + row[2] * a2 + row[3] * a3;
}

#endif

/// The first `count` entries of a converted matrix, prepared.
template <typename T, size_t Count> void prepare(const std::complex<T>* m, PreparedEntry<T> (&out)[Count])
{
    for (size_t i = 0; i < Count; ++i)
        out[i] = PreparedEntry<T>(m[i]);
}

} // namespace cpu_engine
} // namespace Zorvex3
