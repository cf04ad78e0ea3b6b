#pragma once
// Kinds of noise operator and their stored names (spellings are part of the
// service protocol and are kept as they are).
#include <map>
#include <string>

namespace Zorvex3 {

enum NOISE_MODEL : int {
    BITFLIP_KRAUS_OPERATOR = 0,
    BIT_PHASE_FLIP_OPRATOR = 1,
    DAMPING_KRAUS_OPERATOR = 2,
    DECOHERENCE_KRAUS_OPERATOR = 3,
    DEPHASING_KRAUS_OPERATOR = 4,
    DEPOLARIZING_KRAUS_OPERATOR = 5,
    PHASE_DAMPING_OPRATOR = 6,
};

inline const std::map<NOISE_MODEL, std::string> noise_model_to_name = {
    {BITFLIP_KRAUS_OPERATOR, "BITFLIP_KRAUS_OPERATOR"},
    {BIT_PHASE_FLIP_OPRATOR, "BIT_PHASE_FLIP_OPRATOR"},
    {DAMPING_KRAUS_OPERATOR, "DAMPING_KRAUS_OPERATOR"},
    {DECOHERENCE_KRAUS_OPERATOR, "DECOHERENCE_KRAUS_OPERATOR"},
    {DEPHASING_KRAUS_OPERATOR, "DEPHASING_KRAUS_OPERATOR"},
    {DEPOLARIZING_KRAUS_OPERATOR, "DEPOLARIZING_KRAUS_OPERATOR"},
    {PHASE_DAMPING_OPRATOR, "PHASE_DAMPING_OPRATOR"},
};

} // namespace Zorvex3
