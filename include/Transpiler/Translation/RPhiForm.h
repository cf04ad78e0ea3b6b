#pragma once
// The RPhi form of a chip that runs only RPhi(θ, φ) and CZ. A Z rotation is
// never emitted: it is tracked as a phase per qubit, which becomes the φ of
// every later RPhi on that qubit. A chip may also list a pair of
// compensation angles per coupled pair, which every CZ on that pair takes
// off the two qubits' tracked phases.
//
// Why the phase moves against the angle: RZ(θ) followed by a rotation about
// the axis at φ equals the rotation about the axis at φ − θ followed by
// RZ(θ), and the trailing Z rotations never change what a final
// measurement in the computational basis sees.
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "Core/QuantumCircuit/QuantumGate/QGate.h"

namespace Zorvex3 {

/// (smaller qubit, larger qubit) -> (angle taken off the smaller qubit's
/// phase, angle taken off the larger qubit's phase), in radians.
using CompensationAngles = std::map<std::pair<size_t, size_t>, std::pair<double, double>>;

/// The RPhi-form gate of one X, X1, RZ or CZ gate on qubit q (the first of
/// qubits()), with the tracked phases in `phase` (one entry per qubit):
///  - X: RPhi(π, phase[q]); X1: RPhi(π/2, phase[q]) (daggered: RPhi(−π/2, ...));
///  - RZ(θ): phase[q] −= θ (daggered: += θ); an I gate on qubit 0 comes back,
///    which callers discard;
///  - CZ: a copy of the gate; with `has_compensation` the pair's angles are
///    taken off both phases, and a pair the map lacks is refused with
///    "invaild compensate qubit pair a, b" in the gate's own qubit order.
/// Any other kind throws "decompose_to_RPhi: Not case <kind name>"; a qubit
/// beyond the phase vector throws std::out_of_range. A refused gate leaves
/// the phases as they were.
QGate decompose_to_RPhi(const QGate& gate, std::vector<double>& phase, const CompensationAngles& compensation,
                        const bool& has_compensation);

} // namespace Zorvex3
