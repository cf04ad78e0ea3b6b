#pragma once
// What every fuzz entry needs: the readers under test print progress texts to
// standard output (time reports, task errors), which only slow a fuzz run.
#include <cstdio>

namespace tavrin_fuzz {

/// Sends standard output to /dev/null, once per process.
inline void silence_standard_output()
{
    static const bool silenced = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)silenced;
}

} // namespace tavrin_fuzz
