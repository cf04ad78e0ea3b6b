// The processor check of the AVX2 kernels, on faked CPUID and XGETBV values.
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"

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
    std::uint32_t highest_leaf = 13;
    std::uint32_t leaf1_ecx = (1u << 12) | (1u << 27) | (1u << 28); // FMA, OSXSAVE, AVX
    std::uint32_t leaf7_ebx = 1u << 5;                              // AVX2
    std::uint64_t xcr0 = 0x7;                                       // x87, XMM, YMM
    std::set<std::uint32_t> leaves_read;
    int xgetbv_calls = 0;

    Zorvex3::ProcessorQueries queries()
    {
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

TEST(Avx2Support, VerdictNeedsTheInstructionsAndTheSystemsRegisterState)
{
    struct Case {
        std::string what;
        void (*change)(FakeProcessor&);
        bool usable;
    };
    const std::vector<Case> cases = {
        {"everything offered", [](FakeProcessor&) {}, true},
        {"no AVX2", [](FakeProcessor& p) { p.leaf7_ebx = 0; }, false},
        {"no FMA", [](FakeProcessor& p) { p.leaf1_ecx &= ~(1u << 12); }, false},
        {"no AVX", [](FakeProcessor& p) { p.leaf1_ecx &= ~(1u << 28); }, false},
        {"YMM state not saved", [](FakeProcessor& p) { p.xcr0 = 0x3; }, false},
        {"XMM state not saved", [](FakeProcessor& p) { p.xcr0 = 0x5; }, false},
        {"highest leaf 7", [](FakeProcessor& p) { p.highest_leaf = 7; }, true},
    };
    for (const Case& c : cases) {
        FakeProcessor p;
        c.change(p);
        EXPECT_EQ(Zorvex3::avx2_and_fma_usable(p.queries()), c.usable) << c.what;
    }
}

TEST(Avx2Support, NoQueryBeyondWhatTheProcessorHasSaidItOffers)
{
    FakeProcessor six;
    six.highest_leaf = 6;
    EXPECT_FALSE(Zorvex3::avx2_and_fma_usable(six.queries()));
    EXPECT_EQ(six.leaves_read.count(7), 0u) << "leaf 7 read past the highest leaf";
    EXPECT_EQ(six.xgetbv_calls, 0);

    // XGETBV faults where the system has not enabled it (OSXSAVE clear).
    FakeProcessor no_osxsave;
    no_osxsave.leaf1_ecx &= ~(1u << 27);
    EXPECT_FALSE(Zorvex3::avx2_and_fma_usable(no_osxsave.queries()));
    EXPECT_EQ(no_osxsave.xgetbv_calls, 0);
}

TEST(Avx2Support, OneVerdictForEveryThreadAndTheSeamTurnsTheRouteOff)
{
    const bool expected = Zorvex3::avx2_and_fma_usable(Zorvex3::this_processor());
    std::atomic<int> disagreeing{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (Zorvex3::is_supported_avx2() != expected)
                ++disagreeing;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(disagreeing.load(), 0);

    EXPECT_EQ(Zorvex3::avx2_route_enabled(), expected);
    Zorvex3::set_avx2_route_enabled(false);
    EXPECT_FALSE(Zorvex3::avx2_route_enabled());
    EXPECT_EQ(Zorvex3::is_supported_avx2(), expected);
    Zorvex3::set_avx2_route_enabled(true);
    EXPECT_EQ(Zorvex3::avx2_route_enabled(), expected);
}

} // namespace
