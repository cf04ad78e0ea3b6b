#pragma once
// The process's peak resident memory, which the kernel lets a benchmark reset
// before the step it measures.
#include <fstream>
#include <string>

namespace tavrin_bench {

class PeakMemory {
public:
    /// Starts a new high-water mark at the current resident size.
    static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
    /// The high-water mark since the last reset, in bytes.
    static double peak_bytes() { return status_kilobytes("VmHWM:") * 1024; }
    /// The same in MB.
    static double peak_mb() { return status_kilobytes("VmHWM:") / 1e3; }

private:
    static double status_kilobytes(const std::string& field)
    {
        std::ifstream status("/proc/self/status");
        std::string name;
        while (status >> name) {
            if (name == field) {
                double kilobytes = 0;
                status >> kilobytes;
                return kilobytes;
            }
            status.ignore(1 << 10, '\n');
        }
        return 0;
    }
};

} // namespace tavrin_bench
