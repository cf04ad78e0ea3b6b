/*
 * Default print settings looked up by name: precision, parameter display and line width.
 */
#include "Core/QuantumCircuit/ZorvexOptions.h"

namespace Zorvex3::ZorvexOptions {

std::unordered_map<std::string, int> cout_options = {
    {"precision", 8},
    {"param_show", 1},
    {"linewidth", 120},
};

} // namespace Zorvex3::ZorvexOptions
