#pragma once
// Whether the AVX2 kernels of the CPU state engine may run on this processor.
//
// CPUID alone is not enough: the processor may offer AVX2 and FMA while the
// operating system does not save the 256-bit registers across context
// switches, and then the first AVX instruction raises SIGILL. The verdict
// therefore also needs AVX and OSXSAVE from CPUID and the XMM and YMM state
// bits of XCR0 (read with XGETBV, which itself faults without OSXSAVE). It is
// made before any AVX2 or FMA instruction runs.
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

/// The verdict for this processor, computed once (safely from several threads
/// at once) and kept for the life of the process.
bool is_supported_avx2();

/// Test seam: with false, apply_gate sends its 3- to 5-target gates to the
/// portable kernels even where AVX2 is usable. On by default.
void set_avx2_route_enabled(bool enabled);

/// is_supported_avx2() and the seam both allow the AVX2 route.
bool avx2_route_enabled();

} // namespace Zorvex3
