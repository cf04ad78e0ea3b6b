#pragma once
// The base of quantum-information objects (unitaries, and later states and
// density matrices): what each holds and what kind it is.
#include <complex>

#include "Core/QuantumInformation/MatrixInterface.h"

namespace Zorvex3 {
namespace QuantumInformation {

class State {
public:
    /// The kind of system an object describes; passed through, never read.
    enum SystemType : int {
        UNSPECIFIED_SYSTEM = 0,
        QUBIT_SYSTEM = 1,
    };
    /// Values of get_state_type().
    enum StateType : int {
        PURE_STATE = 0,
        DENSITY_MATRIX_STATE = 1,
        UNITARY_STATE = 2,
    };

    virtual void repair_dim() = 0;
    virtual Matrix<std::complex<double>> get_state_data() const = 0;
    virtual Matrix<std::complex<double>> get_density_matrix() const = 0;
    virtual int get_state_type() const = 0;

protected:
    State() = default;
    State(const State&) = default;
    State& operator=(const State&) = default;
    // Objects are owned as their own type, never deleted through this base.
    ~State() = default;
};

} // namespace QuantumInformation
} // namespace Zorvex3
