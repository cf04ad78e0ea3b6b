#pragma once
// The types the SABRE search scores swaps with. The scoring operations
// themselves are members of RoutingPass (RoutingPass.h).
//
// Positions are physical qubit numbers indexing the coupling graph's distance
// matrix (hops, 1 for adjacent qubits) and its neighbour lists.
#include <climits>
#include <vector>

namespace Zorvex3 {

/// All-pairs hop distances of the coupling graph.
using DistanceMatrix = std::vector<std::vector<int>>;

/// The score of a candidate that has not been scored yet.
constexpr double UNSCORED_SWAP = static_cast<double>(INT_MAX);

/// One swap candidate: two neighbouring physical positions and the score of
/// swapping their qubits (lower is better).
struct ScoredSWAP {
    int first;
    int second;
    double score = UNSCORED_SWAP;
};

} // namespace Zorvex3
