// Scoring of SABRE swap candidates: the candidate list, the extended set of
// upcoming two-qubit gates and the three cost functions. A swap of positions a
// and b moves the qubit at a to b and the one at b to a.
#include <algorithm>

#include "Transpiler/Routing/RoutingPass.h"

namespace Zorvex3 {
namespace {

/// The extended set stops after the sweep in which it passes this many entries.
constexpr int extended_set_limit = 19;
// Weight of the extended-set term against the front term in lookahead_cost_function, so upcoming
// gates only nudge the choice.
constexpr double extended_set_weight = 0.1;

/// Front distance after the swap minus before it; a position without a
/// front partner adds nothing to either side.
int front_distance_change(int a, int b, const DistanceMatrix& distances, const std::vector<int>& partners)
{
    // Partners are physical positions, or -1 where the position has no front gate. Example: a=0
    // with partner 3, b=1 without one, d(0,3)=3 and d(1,3)=2 give 2 - 3 = -1.
    const int partner_a = partners[static_cast<size_t>(a)];
    const int partner_b = partners[static_cast<size_t>(b)];
    const auto& from_a = distances[static_cast<size_t>(a)];
    const auto& from_b = distances[static_cast<size_t>(b)];
    int before = 0;
    int after = 0;
    if (partner_a != -1) {
        before += from_a[static_cast<size_t>(partner_a)];
        after += from_b[static_cast<size_t>(partner_a)];
    }
    if (partner_b != -1) {
        before += from_b[static_cast<size_t>(partner_b)];
        after += from_a[static_cast<size_t>(partner_b)];
    }
    return after - before;
}

/// Extended-set distance after the swap minus before it: the qubit at `from`
/// moves to `to`, so its upcoming partners are measured from `to`.
void add_extended_change(int from, int to, const DistanceMatrix& distances,
                         const std::vector<std::vector<int>>& extended, int& before, int& after)
{
    // The extended set is indexed by position and may be shorter than the distance matrix; a
    // position past its end has no upcoming partners.
    if (static_cast<size_t>(from) >= extended.size())
        return;
    const auto& from_row = distances[static_cast<size_t>(from)];
    const auto& to_row = distances[static_cast<size_t>(to)];
    for (const int e : extended[static_cast<size_t>(from)]) {
        before += from_row[static_cast<size_t>(e)];
        after += to_row[static_cast<size_t>(e)];
    }
}

// The candidate takes the decay of the more recently swapped of its two positions.
double larger_decay(int a, int b, const std::vector<double>& decay)
{
    return std::max(decay[static_cast<size_t>(a)], decay[static_cast<size_t>(b)]);
}

} // namespace

void RoutingPass::get_gate_swap_candidate_list(const std::vector<int>& partners,
                                               const std::vector<std::vector<int>>& adjacency,
                                               std::vector<ScoredSWAP>& out) const
{
    // Entries of partners are front positions, so each front position is paired with each of its
    // neighbours; a swap between two front positions can therefore appear once from each end.
    // Order follows the partners vector, which decides ties in best_candidate.
    for (const int partner : partners) {
        if (partner == -1)
            continue;
        for (const int neighbour : adjacency[static_cast<size_t>(partner)])
            out.push_back({partner, neighbour, UNSCORED_SWAP});
    }
}

std::pair<int, int> RoutingPass::get_extended_set(const GateQueues& queues, const std::vector<int>& v2p,
                                                  const std::vector<int>& partners, const DistanceMatrix& distances,
                                                  std::vector<std::vector<int>>& extended,
                                                  const std::vector<size_t>& indices) const
{
    struct Cursor {
        int qubit;
        std::list<std::pair<int, int>>::const_iterator next;
        std::list<std::pair<int, int>>::const_iterator end;
    };
    std::vector<Cursor> active;
    for (const size_t qubit : indices) {
        const auto& queue = queues[qubit];
        // Only qubits standing on a front position get a cursor; front gates are already popped,
        // so each queue holds just the qubit's upcoming gates.
        if (!queue.empty() && partners[static_cast<size_t>(v2p[qubit])] != -1)
            active.push_back({static_cast<int>(qubit), queue.begin(), queue.end()});
    }
    int count = 0;
    int sum = 0;
    // Each sweep takes the next gate from every active cursor in turn, so the set grows evenly
    // across front qubits rather than draining one queue.
    for (;;) {
        const int count_before = count;
        for (auto& cursor : active) {
            if (cursor.next == cursor.end)
                continue;
            const int a = v2p[static_cast<size_t>(cursor.next->second)];
            const int b = v2p[static_cast<size_t>(cursor.qubit)];
            // Recorded from both ends so add_extended_change can look up the upcoming partners of
            // either swapped position.
            extended[static_cast<size_t>(a)].push_back(b);
            extended[static_cast<size_t>(b)].push_back(a);
            ++count;
            sum += distances[static_cast<size_t>(a)][static_cast<size_t>(b)];
            ++cursor.next;
        }
        // The limit is checked only after a full sweep: with three cursors the count is 18 after
        // six sweeps and 21 after the seventh, where it stops.
        if (count > extended_set_limit || count == count_before)
            break;
    }
    // The distance sum is halved with integer division; the count is returned unhalved.
    return {sum / 2, count};
}

double RoutingPass::basic_cost_function(int a, int b, const DistanceMatrix& distances, const std::vector<int>& partners,
                                        const std::vector<double>& decay) const
{
    return larger_decay(a, b, decay) * front_distance_change(a, b, distances, partners);
}

double RoutingPass::lookahead_cost_function(int a, int b, int front_size, int extended_count, int front_distance,
                                            int extended_distance, const DistanceMatrix& distances,
                                            const std::vector<int>& partners,
                                            const std::vector<std::vector<int>>& extended) const
{
    // Average front distance after the swap. Example: front distance 4, change -1 over 2 front
    // gates gives 1.5.
    double front = front_distance + front_distance_change(a, b, distances, partners);
    if (front_size > 0)
        front /= front_size;
    int before = 0;
    int after = 0;
    // Both positions move, so each one's upcoming partners are measured from the other.
    add_extended_change(a, b, distances, extended, before, after);
    add_extended_change(b, a, distances, extended, before, after);
    double upcoming = extended_distance + after - before;
    if (extended_count > 0)
        upcoming /= extended_count;
    // Continuing the example: extended distance 6, unchanged, over 4 entries gives 1.5, so the
    // score is 1.5 + 0.1 * 1.5 = 1.65.
    return front + extended_set_weight * upcoming;
}

double RoutingPass::decay_cost_function(int a, int b, int front_size, int extended_count, int front_distance,
                                        int extended_distance, const DistanceMatrix& distances,
                                        const std::vector<int>& partners, const std::vector<std::vector<int>>& extended,
                                        const std::vector<double>& decay) const
{
    // The same score scaled by the larger decay, so repeatedly swapped positions become costlier
    // until the decay is reset.
    return larger_decay(a, b, decay) * lookahead_cost_function(a, b, front_size, extended_count, front_distance,
                                                               extended_distance, distances, partners, extended);
}

void RoutingPass::reset_qubit_decay(std::vector<double>& decay) const
{
    // Every position returns to the neutral factor 1.0; the search calls this every few swaps and
    // after a fall-back.
    std::fill(decay.begin(), decay.end(), 1.0);
}

} // namespace Zorvex3
