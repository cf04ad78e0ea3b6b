#pragma once
// The machine kind a task body names in "QMachineType".

namespace QTavrinOS {

enum class QMType : int {
    FULL_AMPLITUDE = 0,
    NOISE_SIMULATOR = 1,
    PARTIAL_AMPLITUDE = 2,
    SINGLE_AMPLITUDE = 3,
    REAL_CHIP = 5,
};

} // namespace QTavrinOS
