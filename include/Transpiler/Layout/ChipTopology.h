#pragma once
// Edge lists of the standard chip shapes.
#include <string>
#include <vector>

namespace Zorvex3 {

/// The edges of a chip shape, {a, b} each, smaller number first:
///  - "all-to-all": every pair of n qubits once, ordered by a then b;
///  - "linear": the chain 0-1-...-(n-1);
///  - "square": a grid of side floor(sqrt(n)) + 1, always more nodes than n
///    (9 qubits give 4 x 4), numbered row by row; each node joins its right
///    and then its lower neighbour. n of 0 is one node without edges.
/// Fewer than two qubits (a negative n for "square") give no edges. Any other
/// type writes "Unknown topology type: <type>" to standard error and gives
/// no edges; nothing is thrown.
std::vector<std::vector<int>> generate_topology(int n, const std::string& type);

} // namespace Zorvex3
