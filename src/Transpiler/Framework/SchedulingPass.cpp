/*
 * A scheduling pass whose DAG form changes nothing and whose circuit form only builds a DAG.
 */
#include "Transpiler/Framework/SchedulingPass.h"

namespace Zorvex3 {

void SchedulingPass::operate(DAGQCircuit& /*dag*/, const TranspilationParameter& /*param*/) const {}

DAGQCircuit SchedulingPass::operate(const QCircuit& circuit, const TranspilationParameter& /*param*/) const
{
    DAGQCircuit dag;
    dag.from_circuit(circuit, false);
    return dag;
}

} // namespace Zorvex3
