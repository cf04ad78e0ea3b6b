// The unitary of a circuit, simulated column by column on the CPU virtual
// machine: qubit q is bit q of the row and column index, the side is
// 2^(highest qubit + 1).
#include "Core/QuantumCircuit/QCircuit.h"

#include "Core/QuantumInformation/Unitary.h"

namespace Zorvex3 {

Eigen::MatrixXcd QCircuit::matrix() const
{
    using QuantumInformation::Unitary;
    return Unitary(*this, Unitary::QUBIT_SYSTEM).to_eigen();
}

} // namespace Zorvex3
