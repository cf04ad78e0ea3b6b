/*
 * Runs the default pass list over a circuit DAG. The constructor takes the shared default passes.
 * The DAG form builds one parameter and runs every pass over the same DAG in order. The circuit
 * and program forms first build a DAG and hand it on, then return the DAG or convert it back into
 * a program.
 */
#include "Transpiler/Framework/Transpiler.h"

#include <utility>

#include "Transpiler/Framework/DefaultTranspilationPasses.h"

namespace Zorvex3 {

// The list refers to static pass objects, so it stays valid after the temporary
// DefaultTranspilationPasses is gone.
Transpiler::Transpiler() : m_passes(DefaultTranspilationPasses().get_transpilation_passes()) {}

void Transpiler::transpile(DAGQCircuit& dag, std::vector<std::vector<int>> topology, std::string init_method,
                           std::string layout_method, std::string routing_method, std::string translation_method,
                           std::string optimization_method, std::string scheduling_method, int level,
                           std::vector<GateType> basic_gate_types)
{
    // Built once per call, so the graph tables are computed once and every pass shares them.
    const TranspilationParameter param(std::move(topology), init_method, layout_method, routing_method,
                                       translation_method, optimization_method, scheduling_method, level,
                                       basic_gate_types);
    // Order matters: later passes work on the DAG as earlier ones left it.
    for (const TranspilationPass& pass : m_passes)
        pass.operate(dag, param);
}

DAGQCircuit Transpiler::transpile(const QCircuit& circuit, std::vector<std::vector<int>> topology,
                                  std::string init_method, std::string layout_method, std::string routing_method,
                                  std::string translation_method, std::string optimization_method,
                                  std::string scheduling_method, int level, std::vector<GateType> basic_gate_types)
{
    DAGQCircuit dag;
    // Only unitary gate kinds become nodes.
    dag.from_circuit(circuit, false);
    transpile(dag, std::move(topology), std::move(init_method), std::move(layout_method), std::move(routing_method),
              std::move(translation_method), std::move(optimization_method), std::move(scheduling_method), level,
              std::move(basic_gate_types));
    return dag;
}

QProg Transpiler::transpile(const QProg& prog, std::vector<std::vector<int>> topology, std::string init_method,
                            std::string layout_method, std::string routing_method, std::string translation_method,
                            std::string optimization_method, std::string scheduling_method, int level,
                            std::vector<GateType> basic_gate_types)
{
    DAGQCircuit dag;
    // Control counts are not checked; branch, loop or Kraus elements make this throw.
    dag.from_qprog(prog, false, false);
    transpile(dag, std::move(topology), std::move(init_method), std::move(layout_method), std::move(routing_method),
              std::move(translation_method), std::move(optimization_method), std::move(scheduling_method), level,
              std::move(basic_gate_types));
    // Measure nodes turn back into measurements here.
    return dag.to_qprog();
}

} // namespace Zorvex3
