// Layout and SABRE routing on circuits with a known optimum (QuekoCircuits.h):
// 0 SWAPs and depth d. Reported per configuration, averaged over seeds:
//  - swaps: SWAPs added;
//  - depth_ratio: the routed depth, a SWAP counted as three CNOTs, over d;
//  - compile_ms: one transpiler run of the passes (parameter included);
//  - x_floor: compile time over the floor timed in the same run, the same
//    transpiler run relabelling the circuit through its hidden layout (the
//    routing pass's no-search road: coupling graph, one copy of every gate).
// Two roads: routing alone (two racing trials) and the layout pass before it
// (a subgraph search that, when it finishes within its budget, places the
// circuit with no SWAP at all).
//
// Scaling: compile time against gate count on the 5 x 5 grid, and against
// chip size on square and linear chips up to 1024 qubits, with the all-pairs
// distances (built once per run) timed on their own.
#include <chrono>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "QuekoCircuits.h"
#include "Transpiler/Framework/Transpiler.h"
#include "Transpiler/Layout/ChipTopology.h"
#include "Transpiler/Layout/LayoutPass.h"
#include "Transpiler/Routing/RoutingPass.h"

namespace {

using namespace Zorvex3;
using Clock = std::chrono::steady_clock;
using queko::Topology;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Topology chip(int64_t index)
{
    return index == 0 ? queko::tokyo_topology() : generate_topology(24, "square");
}

const char* chip_name(int64_t index)
{
    return index == 0 ? "tokyo20" : "grid5x5";
}

DAGQCircuit dag_of(const std::vector<QGate>& gates)
{
    DAGQCircuit dag;
    for (const auto& gate : gates)
        dag.append(gate);
    return dag;
}

struct Passes {
    LayoutPass layout{"default", 1};
    RoutingPass routing{"default", 1};
};

/// One transpiler run of `list` over the circuit; returns the routed DAG and
/// adds its time to `seconds`.
DAGQCircuit transpile(Transpiler& transpiler, DAGQCircuit dag, const Topology& topology, const std::string& heuristic,
                      double& seconds)
{
    const auto start = Clock::now();
    transpiler.transpile(dag, topology, "default", "default", heuristic, "default", "default", "default", 2, {});
    seconds += seconds_since(start);
    return dag;
}

struct Averages {
    double swaps = 0;
    double depth_ratio = 0;
    double seconds = 0;
    double floor_seconds = 0;
};

Averages route_circuits(const Topology& topology, size_t gate_count, int seeds, bool with_layout,
                        const std::string& heuristic)
{
    Passes passes;
    Transpiler routing_only({passes.routing});
    Transpiler with_layout_pass({passes.layout, passes.routing});
    Transpiler& transpiler = with_layout ? with_layout_pass : routing_only;
    Averages sum;
    for (int seed = 1; seed <= seeds; ++seed) {
        const auto circuit = queko::make_circuit(topology, gate_count, static_cast<std::uint64_t>(seed));
        if (queko::depth_with_swaps_as_three(circuit.gates) != circuit.depth)
            throw std::logic_error("the generated circuit misses its designed depth");
        auto placed = dag_of(circuit.gates);
        placed.m_qubit_mapping = circuit.hidden_layout;
        placed.m_layout_generated = true;
        transpile(routing_only, std::move(placed), topology, heuristic, sum.floor_seconds);
        const auto routed = transpile(transpiler, dag_of(circuit.gates), topology, heuristic, sum.seconds);
        const auto gates = routed.gate_list();
        sum.swaps += static_cast<double>(
            std::count_if(gates.begin(), gates.end(), [](const QGate& g) { return g.gate_type() == SWAP; }));
        sum.depth_ratio +=
            static_cast<double>(queko::depth_with_swaps_as_three(gates)) / static_cast<double>(circuit.depth);
    }
    return {sum.swaps / seeds, sum.depth_ratio / seeds, sum.seconds / seeds, sum.floor_seconds / seeds};
}

void report(benchmark::State& state, const Averages& averages)
{
    state.counters["swaps"] = averages.swaps;
    state.counters["depth_ratio"] = averages.depth_ratio;
    state.counters["compile_ms"] = 1e3 * averages.seconds;
    state.counters["x_floor"] = averages.seconds / averages.floor_seconds;
}

int seeds_for(size_t gate_count)
{
    return gate_count >= 10000 ? 3 : 10;
}

// Args: chip (0 tokyo, 1 grid), gate count, road (0 routing alone, 1 layout then routing).
void BM_Queko(benchmark::State& state)
{
    const auto gate_count = static_cast<size_t>(state.range(1));
    const bool with_layout = state.range(2) == 1;
    state.SetLabel(std::string(chip_name(state.range(0))) + (with_layout ? " layout+routing" : " routing"));
    Averages averages;
    for (auto _ : state)
        averages = route_circuits(chip(state.range(0)), gate_count, seeds_for(gate_count), with_layout, "decay");
    report(state, averages);
}

// Args: heuristic (0 default, 1 lookahead, 2 decay); Tokyo, 1000 gates, routing alone.
void BM_QuekoHeuristic(benchmark::State& state)
{
    static const char* const names[] = {"default", "lookahead", "decay"};
    const std::string heuristic = names[state.range(0)];
    state.SetLabel(heuristic);
    Averages averages;
    for (auto _ : state)
        averages = route_circuits(chip(0), 1000, 10, false, heuristic);
    report(state, averages);
}

// Args: gate count; the 5 x 5 grid, routing alone.
void BM_GateCountScaling(benchmark::State& state)
{
    const auto gate_count = static_cast<size_t>(state.range(0));
    Averages averages;
    for (auto _ : state)
        averages = route_circuits(chip(1), gate_count, 1, false, "decay");
    report(state, averages);
    state.counters["us_per_gate"] = 1e6 * averages.seconds / static_cast<double>(gate_count);
}

// Args: shape (0 square, 1 linear), qubit count n for generate_topology, road; 2000 gates.
void BM_ChipSizeScaling(benchmark::State& state)
{
    const std::string shape = state.range(0) == 0 ? "square" : "linear";
    const auto topology = generate_topology(static_cast<int>(state.range(1)), shape);
    const bool with_layout = state.range(2) == 1;
    state.SetLabel(shape + (with_layout ? " layout+routing" : " routing"));
    Averages averages;
    double distances_seconds = 0;
    size_t qubits = 0;
    for (auto _ : state) {
        averages = route_circuits(topology, 2000, 1, with_layout, "decay");
        const auto start = Clock::now();
        const TranspilationParameter parameter(topology, "default", "default", "decay", "default", "default", "default",
                                               2, {});
        distances_seconds = seconds_since(start);
        qubits = parameter.coupling_graph.m_vertices.size();
    }
    report(state, averages);
    state.counters["qubits"] = static_cast<double>(qubits);
    state.counters["distances_ms"] = 1e3 * distances_seconds;
}

BENCHMARK(BM_Queko)->ArgsProduct({{0, 1}, {100, 1000, 10000}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuekoHeuristic)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GateCountScaling)->RangeMultiplier(10)->Range(100, 100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChipSizeScaling)
    ->ArgsProduct({{0, 1}, {16, 64, 256, 1000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
