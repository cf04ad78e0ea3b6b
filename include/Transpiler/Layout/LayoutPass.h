#pragma once
// The initial layout pass: when the DAG arrives without a qubit mapping, it
// places the circuit's logical qubits on the chip so that every pair sharing a
// two-qubit gate lands on a coupling edge, by a subgraph search of the
// circuit's interaction graph in the coupling graph. A placement found goes
// into the DAG's mapping and sets its layout flag; otherwise the DAG stays
// without a mapping and routing finds one.
#include "Transpiler/Framework/TranspilationPass.h"

namespace Zorvex3 {

class LayoutPass : public TranspilationPass {
public:
    using TranspilationPass::TranspilationPass;

    /// A mapping the DAG carries already (the caller's) always stays; an
    /// empty topology gets no layout.
    void operate(DAGQCircuit& dag, const TranspilationParameter& param) const override;
    /// The circuit's DAG, unchanged: no layout is computed.
    DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const override;
};

} // namespace Zorvex3
