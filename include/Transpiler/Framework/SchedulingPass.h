#pragma once
// The scheduling pass: a place in the pass list that does nothing yet.
#include "Transpiler/Framework/TranspilationPass.h"

namespace Zorvex3 {

class SchedulingPass : public TranspilationPass {
public:
    using TranspilationPass::TranspilationPass;

    /// Leaves the DAG as it is.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// The circuit's DAG, unchanged.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;
};

} // namespace Zorvex3
