#pragma once
// Parameters of the cloud's noise simulator. The backend fills them; the noise
// body reads all seven. The p2 and pgate values are sent only for the
// decoherence model.
#include <string>

namespace QTavrinOS {

struct TavrinNoiseParams {
    std::string noise_model; ///< a name of the noise-model table
    double single_gate_param = 0.0;
    double double_gate_param = 0.0;
    double single_p2 = 0.0;
    double double_p2 = 0.0;
    double single_pgate = 0.0;
    double double_pgate = 0.0;
};

} // namespace QTavrinOS
