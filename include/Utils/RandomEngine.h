#pragma once
// The one place from which every random source of the framework is seeded.
//
// By default each source keeps its designed seed: the process-wide engines take
// the system clock once, per-call seeds come from the random device. After
// set_random_seed(s) every source derives its seed from s and its own name, so
// a test run repeats draw for draw; clear_random_seed() returns to the defaults.
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <string_view>

namespace Zorvex3 {

using DesignedSeed = std::uint64_t (*)();

/// The system clock's count since the epoch, in nanoseconds.
std::uint64_t clock_seed();
/// One value of std::random_device, widened to 64 bits.
std::uint64_t random_device_seed();

/// Every source reseeds from `seed` before its next draw.
void set_random_seed(std::uint64_t seed);
/// Every source reseeds from its designed seed before its next draw.
void clear_random_seed();

/// A fresh seed for one call of a source named `purpose` (a decomposer's
/// randomised step, a routing trial): `designed()` by default; after
/// set_random_seed, the next value of a sequence fixed by the seed and the name.
std::uint64_t draw_seed(std::string_view purpose, DesignedSeed designed = random_device_seed);

/// A process-wide 64-bit Mersenne Twister shared by threads: every draw holds
/// its lock, and it reseeds itself when the one place above changes.
class SharedEngine {
public:
    SharedEngine(std::string purpose, DesignedSeed designed);

    /// One raw 64-bit output.
    std::uint64_t next();
    /// Uniform in [a, b): the output times 2^-64 (kept below 1), scaled.
    double uniform(double a, double b);
    /// Runs `draw(engine)` under the lock, for standard distributions.
    template <typename Draw> auto draw_with(Draw&& draw)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        refresh();
        return draw(m_engine);
    }

private:
    void refresh();

    std::mutex m_mutex;
    std::mt19937_64 m_engine;
    std::string m_purpose;
    DesignedSeed m_designed;
    std::uint64_t m_generation;
    bool m_from_set_seed = false;
};

/// One uniform double in [a, b) from the process-wide engine that every
/// measurement, Kraus-operator choice and shot sampling draws from.
double random_generator19937(double a, double b);

} // namespace Zorvex3
