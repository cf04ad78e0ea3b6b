#pragma once
// How the service turns its run options into a CalcConfig: every operation
// starts from the defaults and assigns only what its arguments give.
#include <string>
#include <vector>

#include "QTavrinOS/Service/CalcConfig.h"

namespace Zorvex3 {
class QProg;
}

namespace QTavrinOS {

/// Task kinds ("TaskType") that the service sets; 0, a measurement, is the default.
inline constexpr int kTomographyTask = 2;
/// The tomography task whose result is read as a density matrix or a fidelity.
inline constexpr int kTomographyDensityTask = 4;
inline constexpr int kExpectationTask = 5;

/// The options every chip task of the service takes. A negative shot count or
/// point label is refused with std::invalid_argument instead of wrapping.
CalcConfig make_chip_config(int shot, const std::string& chip_id, bool is_amend, bool is_mapping, bool is_optimization,
                            const std::vector<unsigned int>& specified_block, const std::string& describe,
                            int point_label);

/// The expectation task of one program: its text in `ir`, the Hamiltonian
/// text, and no point label.
CalcConfig make_expectation_config(const Zorvex3::QProg& program, const std::string& hamiltonian, int shot,
                                   const std::string& chip_id, bool is_amend, bool is_mapping, bool is_optimization,
                                   const std::vector<unsigned int>& specified_block, const std::string& describe);

/// Appends each program's HalvetIR text (8 decimals) to `ir_list`, in order.
void append_program_texts(CalcConfig& config, const std::vector<Zorvex3::QProg>& programs);
/// Appends texts that the caller wrote, unchanged, to `ir_list`, in order.
void append_program_texts(CalcConfig& config, const std::vector<std::string>& texts);

/// The HalvetIR text with 8 decimals that every chip task sends.
std::string program_text(const Zorvex3::QProg& program);

/// A count or label that the service sends as an unsigned number.
unsigned int checked_unsigned(int value, const char* what);

} // namespace QTavrinOS
