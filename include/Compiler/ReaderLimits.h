#pragma once
// The bounds of one HalvetIR read, in one place. The defaults are the designed
// values; tests and the fuzz target lower them with ReaderLimits::set.
#include <cstddef>

namespace CompilerParser {

struct ReaderLimits {
    /// Deepest nesting a read accepts: parentheses and prefix operators of an
    /// expression, and the height of an expression tree (a chain of n binary
    /// operators nests n levels). The grammar, the evaluation and the release
    /// of a tree recurse once per level, so the bound keeps the stack small.
    size_t nesting_depth{256};

    /// Most qubits a QINIT, or classical bits a CREG, declares; condition bits
    /// must lie below it too. A negative literal would wrap to a total near
    /// 2^64 that switches every index check off, and statements on a whole
    /// register loop once per qubit, so totals are bounded before use.
    size_t register_size{size_t{1} << 20};

    /// Most gates one read makes, counted as the statements hand them to the
    /// program builder, with every expansion of a user-defined gate counted as
    /// one more. A short text can ask for vastly many: gates that each call
    /// the one before twice double the count per line, and so do empty ones,
    /// whose expansions still cost time. The default leaves room for programs
    /// of 10^7 gates made through calls of user-defined gates, while a read at
    /// the bound (a few hundred bytes a gate while it is read) still fits a
    /// machine of 16 GB.
    size_t gates_per_read{20000000};

    /// The values in force: the defaults until `set` is called.
    static const ReaderLimits& get();
    /// Replaces the values; call before any read that should see them starts.
    static void set(const ReaderLimits& limits);
    /// Restores the designed defaults.
    static void reset();
};

} // namespace CompilerParser
