/*
 * Holds one process-wide set of reader limits in a function-local static. get returns a reference
 * to it, set copies new values over it and reset restores the defaults, so a reference taken from
 * get sees every later change.
 */
#include "Compiler/ReaderLimits.h"

namespace CompilerParser {

namespace {

ReaderLimits& current_limits()
{
    static ReaderLimits limits;
    return limits;
}

} // namespace

const ReaderLimits& ReaderLimits::get()
{
    return current_limits();
}

void ReaderLimits::set(const ReaderLimits& limits)
{
    current_limits() = limits;
}

void ReaderLimits::reset()
{
    current_limits() = ReaderLimits{};
}

} // namespace CompilerParser
