// Placing the GPU engine's state on simulated devices: slices, memory limits,
// peer access and state initialisation.
#if ZORVEX_GPU_ENGINE

#include <complex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"
#include "Core/QuantumMachine/GPUQVM/QStateGPU.h"
#include "GpuTestSupport.h"
#include "support/StateVectorReference.h"
#include "support/ThrownText.h"

namespace {

using gpu_test::amplitude_bytes;
using gpu_test::HostDevices;
using tavrin_test::random_state;
using tavrin_test::thrown_text;

// One slice as the test sees it: the device id, the number of amplitudes, and the index of its
// first amplitude in the whole state.
struct Slice {
    int device;
    size_t count;
    size_t offset;
    bool operator==(const Slice& other) const
    {
        return device == other.device && count == other.count && offset == other.offset;
    }
};

// Copies the engine's slices into Slice values that can be compared.
std::vector<Slice> slices_of(const DeviceQPU& device)
{
    std::vector<Slice> result;
    for (const auto& slice : device.slices())
        result.push_back({slice.device_id, slice.count, slice.offset});
    return result;
}

// Lets gtest print slices when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Slice& s)
{
    return out << "{device " << s.device << ", " << s.count << " at " << s.offset << "}";
}

// The 64 amplitudes of a six-qubit state fill devices in order, each device taking as many as its
// budget allows, so each offset follows on from the slice before.
TEST(DeviceQPU, BudgetsSplitTheStateIntoConsecutiveSlices)
{
    const struct {
        const char* what;
        std::vector<size_t> budgets; // in amplitudes
        std::vector<Slice> expected;
    } cases[] = {
        {"fits on the first device", {64, 64}, {{0, 64, 0}}},
        {"two devices", {40, 40}, {{0, 40, 0}, {1, 24, 40}}},
        {"four devices", {20, 20, 20, 20}, {{0, 20, 0}, {1, 20, 20}, {2, 20, 40}, {3, 4, 60}}},
        {"a device with less than one amplitude past the reserve is skipped", {0, 40, 40}, {{1, 40, 0}, {2, 24, 40}}},
    };
    const auto start = random_state(6, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<size_t> budgets;
        for (const size_t amplitudes : c.budgets)
            budgets.push_back(amplitude_bytes(amplitudes) + (amplitudes == 0 ? 15 : 0));
        HostDevices devices(budgets);
        QStateGPU engine;
        engine.init_state(6, start);
        EXPECT_EQ(slices_of(engine.device()), c.expected);
        // Exact equality: spreading the state over slices must not alter any amplitude.
        EXPECT_EQ(engine.get_state_vector(), start);
        // One slice needs no peer access; several reach each other both ways.
        const bool spread = c.expected.size() > 1;
        // Peer access between the first slice's device and the next-numbered device is on exactly
        // when the state spans more than one slice.
        EXPECT_EQ(devices.platform().peer_access_enabled(c.expected[0].device, 1 + c.expected[0].device), spread);
    }
}

TEST(DeviceQPU, MissingDevicesOrMemoryFailClearly)
{
    {
        // With no devices at all, init_state fails at once.
        HostDevices devices({});
        QStateGPU engine;
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine.init_state(2, {}); }), "can't find gpu.");
    }
    {
        // Devices of 8 and 7 amplitudes hold 15 between them, one short of the 16 amplitudes of
        // four qubits.
        HostDevices devices({amplitude_bytes(8), amplitude_bytes(7)});
        QStateGPU engine;
        EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine.init_state(4, {}); }), "memory out of range");
        // Nothing was taken: the whole of both devices serves a state that fits.
        engine.init_state(3, {});
        // The three-qubit state fits on device 0 alone.
        EXPECT_EQ(slices_of(engine.device()), (std::vector<Slice>{{0, 8, 0}}));
        // Device 1 is back to its full free bytes, so the failed attempt left nothing allocated
        // there.
        EXPECT_EQ(devices.platform().free_bytes(1), DeviceQPU::kMemoryReserve + amplitude_bytes(7));
    }
}

TEST(DeviceQPU, ReinitialisingWithAnotherQubitCountEnablesEachPeerPairOnce)
{
    // Three devices of 16 amplitudes each.
    HostDevices devices({amplitude_bytes(16), amplitude_bytes(16), amplitude_bytes(16)});
    {
        QStateGPU engine;
        engine.init_state(5, {}); // 32 amplitudes: devices 0 and 1
        engine.init_state(4, {}); // device 0 alone
        const auto start = random_state(5, 4);
        engine.init_state(5, start); // devices 0 and 1 again: their pair is on already
        EXPECT_TRUE(devices.platform().peer_access_enabled(0, 1));
        EXPECT_TRUE(devices.platform().peer_access_enabled(1, 0));
        EXPECT_EQ(engine.get_state_vector(), start);
    }
    // The last engine of the process turns peer access off again.
    EXPECT_FALSE(devices.platform().peer_access_enabled(0, 1));
    EXPECT_FALSE(devices.platform().peer_access_enabled(1, 0));
}

TEST(DeviceQPU, SlicesOnDevicesThatCannotReachEachOtherAreRefused)
{
    HostDevices devices({amplitude_bytes(16), amplitude_bytes(16)});
    // Device 1 cannot reach device 0; access in that one direction is enough to refuse.
    devices.platform().set_peer_reachable(1, 0, false);
    QStateGPU engine;
    EXPECT_EQ(thrown_text<std::runtime_error>([&] { engine.init_state(5, {}); }),
              "gpu peer access unavailable between devices 0 and 1.");
    // After the refusal, a state that fits on device 0 alone still works, so the refusal left the
    // engine usable.
    engine.init_state(4, {});
    EXPECT_EQ(engine.get_state_vector().size(), 16u);
}

TEST(DeviceQPU, DebugOutputListsEveryAmplitudeInSliceOrder)
{
    HostDevices devices({amplitude_bytes(2), amplitude_bytes(2)});
    QStateGPU engine;
    // Two devices of two amplitudes each split the four amplitudes two and two.
    engine.init_state(2, {{0.5, 0}, {0, -0.5}, {0.5, 0.25}, {0, 0}});
    std::ostringstream out;
    engine.device().device_debug("state", out);
    // A label line, then each amplitude in std::complex stream form, one per line, in index order
    // across both slices.
    EXPECT_EQ(out.str(), "state\n(0.5,0)\n(0,-0.5)\n(0.5,0.25)\n(0,0)\n");
}

} // namespace

#endif
