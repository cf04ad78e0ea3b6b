#pragma once
// Products of amplitudes with fixed matrix entries, the arithmetic of the
// generic kernels. An entry m is prepared once per gate, so that m * x costs
// two multiplications and one addition on the parts (re, im) of x held side by
// side in one SSE2 register (x86-64 always has it):
//   m * x = (xr, xi) * (mr, mr) + (xi, xr) * (-mi, mi).
// Its bits equal those of the written-out product (xr mr - xi mi, xr mi + xi mr):
// each part is two rounded products and one rounded sum in either form.
//
// A register holds one complex<double> or up to two complex<float>; Width is
// the number of consecutive amplitudes that one load brings in (2 only for
// float), so a float kernel can work two neighbouring items at once.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Zorvex3 {
namespace cpu_engine {

#if defined(__SSE2__)

template <typename T> struct ComplexLanes;

template <> struct ComplexLanes<double> {
    __m128d v;

    template <int Width> static ComplexLanes load(const std::complex<double>* x)
    {
        static_assert(Width == 1, "a register holds one complex<double>");
        return {_mm_loadu_pd(reinterpret_cast<const double*>(x))};
    }
    template <int Width> void store(std::complex<double>* x) const { _mm_storeu_pd(reinterpret_cast<double*>(x), v); }
    ComplexLanes swapped() const { return {_mm_shuffle_pd(v, v, 1)}; }
    static ComplexLanes broadcast(double value) { return {_mm_set1_pd(value)}; }
    static ComplexLanes alternating(double low, double high) { return {_mm_set_pd(high, low)}; }
    friend ComplexLanes operator+(ComplexLanes a, ComplexLanes b) { return {_mm_add_pd(a.v, b.v)}; }
    friend ComplexLanes operator*(ComplexLanes a, ComplexLanes b) { return {_mm_mul_pd(a.v, b.v)}; }
};

// One complex<float> fills the two low lanes (the upper two are never stored),
// two neighbouring ones fill all four.
template <> struct ComplexLanes<float> {
    __m128 v;

    template <int Width> static ComplexLanes load(const std::complex<float>* x)
    {
        if constexpr (Width == 2)
            return {_mm_loadu_ps(reinterpret_cast<const float*>(x))};
        else
            return {_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x)))};
    }
    template <int Width> void store(std::complex<float>* x) const
    {
        if constexpr (Width == 2)
            _mm_storeu_ps(reinterpret_cast<float*>(x), v);
        else
            _mm_store_sd(reinterpret_cast<double*>(x), _mm_castps_pd(v));
    }
    ComplexLanes swapped() const { return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1))}; }
    static ComplexLanes broadcast(float value) { return {_mm_set1_ps(value)}; }
    static ComplexLanes alternating(float low, float high) { return {_mm_setr_ps(low, high, low, high)}; }
    friend ComplexLanes operator+(ComplexLanes a, ComplexLanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend ComplexLanes operator*(ComplexLanes a, ComplexLanes b) { return {_mm_mul_ps(a.v, b.v)}; }
};

/// The most neighbouring amplitudes one register takes.
template <typename T> constexpr int MAX_WIDTH = sizeof(T) == 4 ? 2 : 1;

/// Amplitudes with their swapped copy, loaded once and used by every row.
template <typename T> struct LoadedAmplitude {
    ComplexLanes<T> x, swapped;

    template <int Width> [[gnu::always_inline]] static LoadedAmplitude load(const std::complex<T>* a)
    {
        const ComplexLanes<T> x = ComplexLanes<T>::template load<Width>(a);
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

#else

// Without SSE2 the same arithmetic is written out on the parts, one amplitude at a time.
template <typename T> struct ComplexLanes {
    std::complex<T> v;

    template <int Width> static ComplexLanes load(const std::complex<T>* x) { return {*x}; }
    template <int Width> void store(std::complex<T>* x) const { *x = v; }
    friend ComplexLanes operator+(ComplexLanes a, ComplexLanes b) { return {a.v + b.v}; }
};

template <typename T> constexpr int MAX_WIDTH = 1;

template <typename T> struct LoadedAmplitude {
    ComplexLanes<T> x;
    template <int Width> static LoadedAmplitude load(const std::complex<T>* a)
    {
        return {ComplexLanes<T>::template load<Width>(a)};
    }
};

template <typename T> struct PreparedEntry {
    std::complex<T> m;
    PreparedEntry() = default;
    explicit PreparedEntry(const std::complex<T>& entry) : m(entry) {}
    ComplexLanes<T> operator*(const LoadedAmplitude<T>& a) const
    {
        const std::complex<T>& x = a.x.v;
        return {{m.real() * x.real() - m.imag() * x.imag(), m.real() * x.imag() + m.imag() * x.real()}};
    }
};

#endif

/// The first Count entries of a converted matrix, prepared.
template <typename T, size_t Count> void prepare(const std::complex<T>* m, PreparedEntry<T> (&out)[Count])
{
    for (size_t i = 0; i < Count; ++i)
        out[i] = PreparedEntry<T>(m[i]);
}

/// Applies the row-major 2x2 matrix m to the pairs (p[0], p[m1]) of Width
/// neighbouring items, in place; each new value is row[0] a0 + row[1] a1.
template <int Width, typename T>
[[gnu::always_inline]] inline void apply_2x2(std::complex<T>* p, std::uint64_t m1, const PreparedEntry<T>* m)
{
    const auto a0 = LoadedAmplitude<T>::template load<Width>(p), a1 = LoadedAmplitude<T>::template load<Width>(p + m1);
    (m[0] * a0 + m[1] * a1).template store<Width>(p);
    (m[2] * a0 + m[3] * a1).template store<Width>(p + m1);
}

/// Applies the row-major 4x4 matrix m to the quads (p[0], p[m1], p[m2],
/// p[m1 + m2]) of Width neighbouring items, in place; rows summed in column order.
template <int Width, typename T>
[[gnu::always_inline]] inline void apply_4x4(std::complex<T>* p, std::uint64_t m1, std::uint64_t m2,
                                             const PreparedEntry<T>* m)
{
    using Loaded = LoadedAmplitude<T>;
    const Loaded x0 = Loaded::template load<Width>(p), x1 = Loaded::template load<Width>(p + m1),
                 x2 = Loaded::template load<Width>(p + m2), x3 = Loaded::template load<Width>(p + m1 + m2);
    for (int r = 0; r < 4; ++r) {
        const PreparedEntry<T>* row = m + 4 * r;
        std::complex<T>* out = p + (r & 1 ? m1 : 0) + (r & 2 ? m2 : 0);
        (row[0] * x0 + row[1] * x1 + row[2] * x2 + row[3] * x3).template store<Width>(out);
    }
}

/// Calls apply(width, p) over a run of `length` items from p, `stride` apart:
/// Width neighbouring items at a time where the stride is 1, one at a time
/// otherwise (width is a std::integral_constant<int, Width>).
template <typename T, typename Apply>
[[gnu::always_inline]] inline void apply_in_widths(std::complex<T>* p, std::uint64_t length, std::uint64_t stride,
                                                   const Apply& apply)
{
    std::uint64_t k = 0;
    if constexpr (MAX_WIDTH<T> == 2) {
        if (stride == 1)
            for (; k + 2 <= length; k += 2)
                apply(std::integral_constant<int, 2>(), p + k);
    }
    for (; k < length; ++k)
        apply(std::integral_constant<int, 1>(), p + k * stride);
}

} // namespace cpu_engine
} // namespace Zorvex3
