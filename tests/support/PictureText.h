#pragma once
// Circuit text pictures for the drawing tests: expected pictures written out
// row by row, the picture a program or circuit prints, and a guard that gives
// the process-wide display options back after a test changed them.
#include <initializer_list>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Core/QuantumCircuit/ZorvexOptions.h"

namespace tavrin_test {

/// "\n", then each segment's rows, each followed by "\n", and one "\n" after
/// every segment.
inline std::string picture_text(std::initializer_list<std::vector<std::string>> segments)
{
    std::string text = "\n";
    for (const auto& rows : segments) {
        for (const auto& row : rows)
            text += row + "\n";
        text += "\n";
    }
    return text;
}

/// What writing `drawn` to a stream prints.
template <typename Drawn> std::string printed(const Drawn& drawn)
{
    std::ostringstream out;
    out << drawn;
    return out.str();
}

class DisplayOptionsGuard {
public:
    DisplayOptionsGuard() : m_saved(Zorvex3::ZorvexOptions::cout_options) {}
    ~DisplayOptionsGuard() { Zorvex3::ZorvexOptions::cout_options = m_saved; }
    DisplayOptionsGuard(const DisplayOptionsGuard&) = delete;
    DisplayOptionsGuard& operator=(const DisplayOptionsGuard&) = delete;

private:
    std::unordered_map<std::string, int> m_saved;
};

} // namespace tavrin_test
