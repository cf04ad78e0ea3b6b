#pragma once
#include <string>
#include <unordered_map>

namespace Zorvex3::ZorvexOptions {

/// Process-wide display options: "precision" (decimals of gate parameters in
/// drawings), "param_show" and "linewidth" (stream output of circuits).
/// The drawing reads them with operator[]: an erased key reads as 0 and is
/// added back with that value.
extern std::unordered_map<std::string, int> cout_options;

} // namespace Zorvex3::ZorvexOptions
