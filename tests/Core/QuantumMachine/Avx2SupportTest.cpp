// The processor checks of the AVX2 and AVX-512 kernels, on faked CPUID and
// XGETBV values, and the route seam.
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Zorvex3::CpuidRegisters;

/// A processor described by its CPUID leaves 0, 1 and 7 and its XCR0; it
/// records what was asked of it.
struct FakeProcessor {
    // A highest leaf of 13 lets leaf 7 be read by default.
    std::uint32_t highest_leaf = 13;
    std::uint32_t leaf1_ecx = (1u << 12) | (1u << 27) | (1u << 28); // FMA, OSXSAVE, AVX
    std::uint32_t leaf7_ebx = (1u << 5) | (1u << 16);               // AVX2, AVX-512 Foundation
    std::uint64_t xcr0 = 0xe7;                                      // x87, XMM, YMM, opmask, ZMM
    // These records let the tests check that no leaf past the highest one is read and that XGETBV
    // is never called when it would fault.
    std::set<std::uint32_t> leaves_read;
    int xgetbv_calls = 0;

    Zorvex3::ProcessorQueries queries()
    {
        // The subleaf is ignored, and leaves other than 0, 1 and 7 return the registers as
        // default-built.
        return {[this](std::uint32_t leaf, std::uint32_t) {
                    leaves_read.insert(leaf);
                    CpuidRegisters r;
                    if (leaf == 0)
                        r.eax = highest_leaf;
                    else if (leaf == 1)
                        r.ecx = leaf1_ecx;
                    else if (leaf == 7)
                        r.ebx = leaf7_ebx;
                    return r;
                },
                [this] {
                    ++xgetbv_calls;
                    return xcr0;
                }};
    }
};

TEST(Avx2Support, VerdictsNeedTheInstructionsAndTheSystemsRegisterState)
{
    struct Case {
        std::string what;
        void (*change)(FakeProcessor&);
        bool avx2, avx512;
    };
    const std::vector<Case> cases = {
        {"everything offered", [](FakeProcessor&) {}, true, true},
        {"no AVX2", [](FakeProcessor& p) { p.leaf7_ebx &= ~(1u << 5); }, false, false},
        {"no FMA", [](FakeProcessor& p) { p.leaf1_ecx &= ~(1u << 12); }, false, false},
        {"no AVX", [](FakeProcessor& p) { p.leaf1_ecx &= ~(1u << 28); }, false, false},
        {"YMM state not saved", [](FakeProcessor& p) { p.xcr0 = 0xe3; }, false, false},
        {"XMM state not saved", [](FakeProcessor& p) { p.xcr0 = 0xe5; }, false, false},
        {"highest leaf 7", [](FakeProcessor& p) { p.highest_leaf = 7; }, true, true},
        {"no AVX-512 Foundation", [](FakeProcessor& p) { p.leaf7_ebx &= ~(1u << 16); }, true, false},
        {"opmask state not saved", [](FakeProcessor& p) { p.xcr0 = 0xc7; }, true, false},
        {"upper halves of ZMM0-15 not saved", [](FakeProcessor& p) { p.xcr0 = 0xa7; }, true, false},
        {"ZMM16-31 not saved", [](FakeProcessor& p) { p.xcr0 = 0x67; }, true, false},
        {"no ZMM state at all", [](FakeProcessor& p) { p.xcr0 = 0x7; }, true, false},
    };
    // Each case starts from a processor that offers everything and makes one change, so each
    // verdict turns on that change alone.
    for (const Case& c : cases) {
        FakeProcessor p;
        c.change(p);
        // Each verdict gets its own query pair, but both pairs capture the same p through this.
        EXPECT_EQ(Zorvex3::avx2_and_fma_usable(p.queries()), c.avx2) << c.what;
        EXPECT_EQ(Zorvex3::avx512_usable(p.queries()), c.avx512) << c.what;
    }
}

TEST(Avx2Support, NoQueryBeyondWhatTheProcessorHasSaidItOffers)
{
    // Both verdicts must stop at leaf 0 or 1 when the processor cannot answer further, returning
    // false without calling XGETBV.
    for (const auto verdict : {&Zorvex3::avx2_and_fma_usable, &Zorvex3::avx512_usable}) {
        FakeProcessor six;
        // With highest leaf 6, leaf 7 lies out of range, so AVX2 and AVX-512 Foundation cannot be
        // read and both verdicts must fail.
        six.highest_leaf = 6;
        EXPECT_FALSE(verdict(six.queries()));
        EXPECT_EQ(six.leaves_read.count(7), 0u) << "leaf 7 read past the highest leaf";
        EXPECT_EQ(six.xgetbv_calls, 0);

        // XGETBV faults where the system has not enabled it (OSXSAVE clear).
        FakeProcessor no_osxsave;
        no_osxsave.leaf1_ecx &= ~(1u << 27);
        EXPECT_FALSE(verdict(no_osxsave.queries()));
        EXPECT_EQ(no_osxsave.xgetbv_calls, 0);
    }
}

TEST(Avx2Support, OneVerdictForEveryThreadAndTheSeamLimitsTheRoute)
{
    // The direct verdicts on the real processor are what every cached answer must match.
    const bool avx2 = Zorvex3::avx2_and_fma_usable(Zorvex3::this_processor());
    const bool avx512 = Zorvex3::avx512_usable(Zorvex3::this_processor());
    std::atomic<int> disagreeing{0};
    std::vector<std::thread> threads;
    // Eight threads ask the cached checks at once, and each one must agree with the direct
    // verdicts.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Zorvex3::is_supported_avx2() != avx2 || Zorvex3::is_supported_avx512() != avx512)
                ++disagreeing;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(disagreeing.load(), 0);

    using Zorvex3::VectorRoute;
    // The widest route is AVX-512 when usable, else AVX2, else the portable route.
    const VectorRoute widest = avx512 ? VectorRoute::AVX512 : avx2 ? VectorRoute::AVX2 : VectorRoute::PORTABLE;
    EXPECT_EQ(Zorvex3::widest_vector_route(), widest);
    EXPECT_EQ(Zorvex3::vector_route(), widest);
    // std::min needs the routes ordered PORTABLE < AVX2 < AVX512, so a limit caps the route and
    // never raises it above what the processor offers.
    for (const VectorRoute limit : {VectorRoute::PORTABLE, VectorRoute::AVX2, VectorRoute::AVX512}) {
        Zorvex3::set_vector_route_limit(limit);
        EXPECT_EQ(Zorvex3::vector_route(), std::min(limit, widest));
    }
    // The limit leaves the support check untouched, and the last limit, AVX512, brings the route
    // back to the widest.
    EXPECT_EQ(Zorvex3::is_supported_avx2(), avx2);
    EXPECT_EQ(Zorvex3::vector_route(), widest);
}

} // namespace
