#pragma once
#include <string>
#include <unordered_map>

namespace Zorvex3::ZorvexOptions {

/// Process-wide display options: "precision" (decimals of gate parameters in
/// drawings), "param_show" and "linewidth" (stream output of circuits).
/// Readers use at(), so an erased key makes the next output fail.
extern std::unordered_map<std::string, int> cout_options;

} // namespace Zorvex3::ZorvexOptions
