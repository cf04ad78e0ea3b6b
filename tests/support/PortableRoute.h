#pragma once
// Sends the CPU engine's 3- to 5-target gates to the portable kernels for the
// life of the object, so those kernels are tested on AVX2 machines too.
#include "Core/QuantumMachine/CPUQVM/Avx2Support.h"

namespace tavrin_test {

class PortableRoute {
public:
    PortableRoute() { Zorvex3::set_avx2_route_enabled(false); }
    ~PortableRoute() { Zorvex3::set_avx2_route_enabled(true); }
    PortableRoute(const PortableRoute&) = delete;
    PortableRoute& operator=(const PortableRoute&) = delete;
};

} // namespace tavrin_test
