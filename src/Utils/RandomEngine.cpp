/*
 * Supplies seeds and a shared engine whose seeding follows one optional process-wide seed.
 * set_random_seed and clear_random_seed change that seed under the mutex, drop the per-purpose
 * generators and bump the generation counter. draw_seed then takes numbers from a generator
 * derived from the set seed and the purpose name, or calls the designed seed function when no seed
 * is set. Each SharedEngine compares the counter at every draw and reseeds only when it has moved.
 */
#include "Utils/RandomEngine.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace Zorvex3 {
namespace {

struct SeedState {
    std::mutex mutex;
    std::optional<std::uint64_t> seed;
    // Bumped by every set or clear, so each engine notices at its next draw.
    std::atomic<std::uint64_t> generation{1};
    // std::less<> lets find() take the string_view purpose without building a std::string.
    std::map<std::string, std::mt19937_64, std::less<>> per_call;
};

SeedState& seed_state()
{
    // Built on first use, and C++ makes that first initialisation thread-safe.
    static SeedState state;
    return state;
}

std::uint64_t splitmix64(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint64_t name_hash(std::string_view name)
{
    std::uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    for (const unsigned char c : name)
        h = (h ^ c) * 0x100000001B3ull;
    return h;
}

// Gives each purpose its own starting seed from one set seed.
std::uint64_t derived_seed(std::uint64_t seed, std::string_view purpose)
{
    return splitmix64(seed ^ name_hash(purpose));
}

} // namespace

std::uint64_t clock_seed()
{
    const auto ticks = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(ticks).count());
}

std::uint64_t random_device_seed()
{
    std::random_device device;
    // The first draw fills the high half and is XORed with the second.
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

void set_random_seed(std::uint64_t seed)
{
    auto& state = seed_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.seed = seed;
    state.per_call.clear();
    ++state.generation;
}

void clear_random_seed()
{
    auto& state = seed_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.seed.reset();
    state.per_call.clear();
    ++state.generation;
}

std::uint64_t draw_seed(std::string_view purpose, DesignedSeed designed)
{
    auto& state = seed_state();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.seed) {
            // The generator for a purpose persists until the next set or clear, so repeated calls
            // with one purpose walk one reproducible sequence.
            auto found = state.per_call.find(purpose);
            if (found == state.per_call.end())
                found = state.per_call.emplace(std::string(purpose), std::mt19937_64(derived_seed(*state.seed, purpose)))
                            .first;
            return found->second();
        }
    }
    return designed();
}

SharedEngine::SharedEngine(std::string purpose, DesignedSeed designed)
    : m_purpose(std::move(purpose)), m_designed(designed), m_generation(0)
{
}

void SharedEngine::refresh()
{
    auto& state = seed_state();
    // Read without the lock as a quick check. The counter starts at 1 and m_generation at 0, so
    // the first call always seeds.
    const auto generation = state.generation.load();
    if (generation == m_generation)
        return;
    std::optional<std::uint64_t> seed;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        seed = state.seed;
    }
    // Without a set seed the designed one is taken at first use, and again
    // only when leaving a set seed, so a plain run never reseeds.
    if (seed)
        m_engine.seed(derived_seed(*seed, m_purpose));
    else if (m_generation == 0 || m_from_set_seed)
        m_engine.seed(m_designed());
    m_from_set_seed = seed.has_value();
    m_generation = generation;
}

std::uint64_t SharedEngine::next()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    refresh();
    return m_engine();
}

double SharedEngine::uniform(double a, double b)
{
    // Scales next() into [0, 1]. Rounding can reach 1.0, for example when 2^64 - 1 converts to
    // 2^64, so 1.0 is clamped to the largest double below it.
    double u = static_cast<double>(next()) * 0x1p-64;
    if (u >= 1.0)
        u = std::nextafter(1.0, 0.0);
    return u * (b - a) + a;
}

double random_generator19937(double a, double b)
{
    // One engine shared by every caller; it is clock-seeded at first use when no seed is set.
    static SharedEngine rng("random_generator19937", clock_seed);
    return rng.uniform(a, b);
}

} // namespace Zorvex3
