#pragma once
// The interface of every transpiler pass. Passes never call each other: they
// share only the circuit DAG that each edits in turn and the one parameter
// record of the run.
#include <string>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Transpiler/Framework/DAGQCircuit.h"
#include "Transpiler/Framework/TranspilationParameter.h"

namespace Zorvex3 {

class TranspilationPass {
public:
    TranspilationPass(const std::string& name, int pass_level) : m_name(name), m_pass_level(pass_level) {}
    virtual ~TranspilationPass() = default;

    /// Edits the DAG in place; the driver calls this form.
    virtual void operate(DAGQCircuit& dag, const TranspilationParameter& param) const = 0;
    /// Works on a circuit and returns a new DAG.
    virtual DAGQCircuit operate(const QCircuit& circuit, const TranspilationParameter& param) const = 0;

    const std::string& name() const { return m_name; }
    int pass_level() const { return m_pass_level; }

protected:
    /// Read by passes that behave by their name (the optimisation pass "pre").
    std::string m_name;
    /// Carried for the caller; no operation reads it.
    int m_pass_level;
};

} // namespace Zorvex3
