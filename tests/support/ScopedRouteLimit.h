#pragma once
// Holds the CPU engine to no route wider than a limit for the life of the
// object, so the portable and the AVX2 kernels are tested on processors that
// have wider ones.
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"

namespace tavrin_test {

class ScopedRouteLimit {
public:
    explicit ScopedRouteLimit(Zorvex3::VectorRoute limit) { Zorvex3::set_vector_route_limit(limit); }
    ~ScopedRouteLimit() { Zorvex3::set_vector_route_limit(Zorvex3::VectorRoute::AVX512); }
    ScopedRouteLimit(const ScopedRouteLimit&) = delete;
    ScopedRouteLimit& operator=(const ScopedRouteLimit&) = delete;
};

} // namespace tavrin_test
