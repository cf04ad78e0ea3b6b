#pragma once
// Whether the AVX2 and the AVX-512 kernels of the CPU state engine may run on
// this processor, and which of the engine's vector routes it takes.
//
// CPUID alone is not enough: the processor may offer AVX2 and FMA while the
// operating system does not save the 256-bit registers across context
// switches, and then the first AVX instruction raises SIGILL. The verdict
// therefore also needs AVX and OSXSAVE from CPUID and the XMM and YMM state
// bits of XCR0 (read with XGETBV, which itself faults without OSXSAVE). It is
// made before any AVX2 or FMA instruction runs. AVX-512 needs, beyond that,
// its foundation instructions and the opmask and ZMM state bits of XCR0.
#include <cstdint>
#include <functional>

namespace Zorvex3 {

/// EAX, EBX, ECX and EDX after one CPUID.
struct CpuidRegisters {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

/// The two processor queries the verdict reads, so tests can fake them.
struct ProcessorQueries {
    /// CPUID with a leaf and a sub-leaf.
    std::function<CpuidRegisters(std::uint32_t leaf, std::uint32_t subleaf)> cpuid;
    /// XGETBV of extended control register 0 (which state the system saves).
    std::function<std::uint64_t()> xgetbv;
};

/// The queries of the processor this code runs on.
ProcessorQueries this_processor();

/// True when the queries show AVX2, FMA and AVX usable: CPUID leaf 7 exists and
/// offers AVX2, leaf 1 offers FMA, AVX and OSXSAVE, and XCR0 has the XMM and
/// YMM state enabled. Reads leaf 7 only when the highest leaf reaches it, and
/// XGETBV only when OSXSAVE is set.
bool avx2_and_fma_usable(const ProcessorQueries& queries);

/// True when avx2_and_fma_usable holds and the queries show AVX-512
/// Foundation (leaf 7) and XCR0 has the opmask state and both parts of the
/// ZMM state enabled. Reads XGETBV only when OSXSAVE is set.
bool avx512_usable(const ProcessorQueries& queries);

/// The verdicts for this processor, each computed once (safely from several
/// threads at once) and kept for the life of the process.
bool is_supported_avx2();
bool is_supported_avx512();

/// The routes of the engine's dense kernels, narrowest first: the portable
/// kernels, 256-bit registers, 512-bit registers.
enum class VectorRoute { PORTABLE, AVX2, AVX512 };

/// The widest route this processor allows.
VectorRoute widest_vector_route();

/// Test seam: the engine takes no route wider than `limit`, so the narrower
/// kernels are tested on processors that have wider ones. No limit
/// (VectorRoute::AVX512) by default.
void set_vector_route_limit(VectorRoute limit);

/// The route the engine takes: the narrower of widest_vector_route() and the limit.
VectorRoute vector_route();

} // namespace Zorvex3
