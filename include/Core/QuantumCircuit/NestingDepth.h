#pragma once
// How deeply circuits and programs may nest in memory. Copying, destroying and
// every walk over a nest (flattening, the text writer, the virtual machine,
// drawing, fusion, the transpiler) recurse once per level, so putting a
// circuit into a circuit, or a program into a program, is refused when the
// nest would pass one bound. The hungriest walk (transpiling nested branch
// programs) takes about 1.1 KB of stack per level: a nest at the bound fits a
// 2 MB thread stack. The bound leaves room for all that the HalvetIR reader
// builds (two levels per nested QIF or QWHILE, within its own bound of 256).
#include <cstddef>
#include <stdexcept>

#include "Utils/ErrorReport.h"

namespace Zorvex3 {

/// The most levels a nest may have. A circuit or program holding no circuit or
/// program is one level; a circuit holding a circuit of n levels, and a
/// program holding a program of n levels, is n + 1 levels; a program holding a
/// circuit of n levels is n levels, so that every circuit fits a program.
inline constexpr size_t max_nesting_depth = 1000;

/// The depth of a circuit or program holding a nest of `inner` levels, or,
/// past the bound, the error report line and std::invalid_argument (ValueError
/// in Python).
inline size_t depth_around(size_t inner)
{
    if (inner >= max_nesting_depth)
        ZORVEX_THROW(std::invalid_argument,
                     "Nesting of circuits and programs deeper than " << max_nesting_depth << " levels.");
    return inner + 1;
}

} // namespace Zorvex3
