// The processor checks of the AVX2 and AVX-512 kernels. Compiled for the
// baseline instruction set like every unit but the kernels' own.
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"

#include <algorithm>
#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Zorvex3 {
namespace {

// The three leaf-1 flags are tested together through has, so a processor missing any one of FMA,
// AVX or OSXSAVE fails the AVX2 check.
constexpr std::uint32_t LEAF1_ECX_FMA = 1u << 12;
constexpr std::uint32_t LEAF1_ECX_OSXSAVE = 1u << 27;
constexpr std::uint32_t LEAF1_ECX_AVX = 1u << 28;
constexpr std::uint32_t LEAF7_EBX_AVX2 = 1u << 5;
constexpr std::uint32_t LEAF7_EBX_AVX512F = 1u << 16;
// Both bits must be set in XCR0, which shows that the operating system saves the vector registers;
// the CPUID flags alone do not show that.
constexpr std::uint64_t XCR0_XMM_AND_YMM = 0x6;
// Opmask registers, the upper halves of ZMM0-15 and ZMM16-31.
constexpr std::uint64_t XCR0_OPMASK_AND_ZMM = 0xe0;

// Caps what vector_route returns; it starts at the widest route, so the processor checks alone
// decide until set_vector_route_limit lowers it.
std::atomic<VectorRoute> route_limit{VectorRoute::AVX512};

#if defined(__x86_64__) || defined(__i386__)

CpuidRegisters run_cpuid(std::uint32_t leaf, std::uint32_t subleaf)
{
    CpuidRegisters r;
    // Leaf 7's feature flags are read from subleaf 0, so the subleaf is passed explicitly.
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

std::uint64_t run_xgetbv()
{
    std::uint32_t low = 0, high = 0;
    // Spelled as bytes so that no -mxsave is needed for this unit.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

#else

// Without CPUID every query reads as "nothing offered".
CpuidRegisters run_cpuid(std::uint32_t, std::uint32_t)
{
    return {};
}

std::uint64_t run_xgetbv()
{
    return 0;
}

#endif

// True only when every bit of bits is set in reg, not just any one of them.
bool has(std::uint32_t reg, std::uint32_t bits)
{
    return (reg & bits) == bits;
}

} // namespace

// The checks take their queries as parameters, so they can be run against queries other than this
// processor's.
ProcessorQueries this_processor()
{
    return {run_cpuid, run_xgetbv};
}

bool avx2_and_fma_usable(const ProcessorQueries& queries)
{
    // Leaf 7 is read only once leaf 0 reports it as supported.
    const std::uint32_t highest_leaf = queries.cpuid(0, 0).eax;
    if (highest_leaf < 7)
        return false;
    const CpuidRegisters leaf1 = queries.cpuid(1, 0);
    if (!has(leaf1.ecx, LEAF1_ECX_FMA | LEAF1_ECX_AVX | LEAF1_ECX_OSXSAVE))
        return false;
    // XGETBV is valid only when OSXSAVE is set, which is why this test follows the leaf-1 check.
    if ((queries.xgetbv() & XCR0_XMM_AND_YMM) != XCR0_XMM_AND_YMM)
        return false;
    return has(queries.cpuid(7, 0).ebx, LEAF7_EBX_AVX2);
}

bool avx512_usable(const ProcessorQueries& queries)
{
    if (!avx2_and_fma_usable(queries))
        return false;
    if ((queries.xgetbv() & XCR0_OPMASK_AND_ZMM) != XCR0_OPMASK_AND_ZMM)
        return false;
    return has(queries.cpuid(7, 0).ebx, LEAF7_EBX_AVX512F);
}

bool is_supported_avx2()
{
    // The static local is initialised once; later calls return the cached answer without repeating
    // CPUID.
    static const bool supported = avx2_and_fma_usable(this_processor());
    return supported;
}

bool is_supported_avx512()
{
    static const bool supported = avx512_usable(this_processor());
    return supported;
}

VectorRoute widest_vector_route()
{
    if (is_supported_avx512())
        return VectorRoute::AVX512;
    return is_supported_avx2() ? VectorRoute::AVX2 : VectorRoute::PORTABLE;
}

void set_vector_route_limit(VectorRoute limit)
{
    route_limit.store(limit, std::memory_order_relaxed);
}

VectorRoute vector_route()
{
    // The result is the lower of the processor's widest route and the limit, compared by
    // VectorRoute's enumerator order.
    return std::min(widest_vector_route(), route_limit.load(std::memory_order_relaxed));
}

} // namespace Zorvex3
