#pragma once
// What the program roads of the translation pass share: when a gate list is
// cut into chunks, the chunked walk itself, and the plain road, which the
// compensation and JSON forms take off the RPhi road.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <Eigen/Dense>

#include "Core/QuantumCircuit/QProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "OneQubitRunMerge.h"
#include "Transpiler/Translation/EquivalenceLibrary.h"

namespace Zorvex3 {

/// matrix_to_u4 or matrix_to_u3: the one-qubit gate a merged run becomes.
using OneQubitGateMaker = QGate (*)(size_t, const Eigen::Matrix2cd&);

/// Whether a list of n gates, heavy_count of them above CZ, is translated in
/// chunks on threads of their own rather than on the calling thread.
bool runs_in_chunks(size_t heavy_count, size_t n);

/// The basic kinds with BARRIER, Measure, ECHO and IDLE added.
std::vector<GateType> with_pass_through_kinds(std::vector<GateType> basic);

/// Walks `gates` in k chunks, each with its own merge state and its own sink
/// over its own list; the lists come back in chunk order.
using ChunkSinkMaker = std::function<std::unique_ptr<TranslationSink>(std::vector<QGate>& list)>;
std::vector<std::vector<QGate>> walk_in_chunks(const OneQubitRunMerge& walk, const std::vector<QGate>& gates,
                                               size_t max_qubit, size_t k, const ChunkSinkMaker& make_sink);

/// The plain road into `out`: chain outputs as they are, each merged run as
/// `make_run_gate` of its product through that gate's chain, measurements as
/// measurements; in up to `max_chunks` chunks when runs_in_chunks says so.
void translate_plain(const std::vector<QGate>& gates, QProg& out, const RuleChains& chains, bool merge,
                     size_t max_qubit, size_t heavy_count, size_t max_chunks, OneQubitGateMaker make_run_gate);

} // namespace Zorvex3
