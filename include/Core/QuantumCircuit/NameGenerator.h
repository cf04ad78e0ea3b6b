#pragma once
// Process-wide unique names: prefix, "_" and a per-prefix number counted from 0.
#include <map>
#include <mutex>
#include <string>

namespace Zorvex3 {

class NameGenerator {
public:
    /// Returns prefix + "_" + the next number of that prefix. Thread-safe: the
    /// whole lookup and increment run under mutex_.
    static std::string get_unique_name(const std::string& prefix);

    /// Next number per prefix; defined, empty, in the circuit unit.
    static std::map<std::string, int> counter_;
    static std::mutex mutex_;
};

} // namespace Zorvex3
