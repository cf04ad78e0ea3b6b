#include "Transpiler/Layout/LayoutPass.h"

#include "Transpiler/Layout/SabrePreLayout.h"

namespace Zorvex3 {

void LayoutPass::operate(DAGQCircuit& dag, const TranspilationParameter& param) const
{
    if (!dag.m_qubit_mapping.empty() || param.topology_empty())
        return;
    // Only placements in which every interacting pair is coupled: routing
    // then relabels the gates and inserts nothing.
    SabrePreLayout search{param.coupling_graph, 1, false};
    auto layout = search.run(dag);
    if (!layout.empty())
        dag.m_layout_generated = true;
    dag.m_qubit_mapping = std::move(layout);
}

DAGQCircuit LayoutPass::operate(const QCircuit& circuit, const TranspilationParameter& /*param*/) const
{
    DAGQCircuit dag;
    dag.from_circuit(circuit, false);
    return dag;
}

} // namespace Zorvex3
