#pragma once
// The run options of one real-chip task, filled by the service facade and
// written into the task bodies by the machine client.
#include <string>
#include <vector>

struct CalcConfig {
    std::string chip_id;              ///< "ChipID"; "ClusterID" in the simulator form of the common members
    unsigned int shot = 1000;         ///< "shot"
    int TaskType = 0;                 ///< 0 measurement, 2 tomography, 4 tomography for density/fidelity, 5 expectation
    unsigned int PulsePeriod = 0;     ///< 0 leaves "PulsePeriod" out
    unsigned int PointLabel = 0;      ///< "PointLabel"
    unsigned int Priority = 0;        ///< "Priority"
    bool amendFlag = true;            ///< "amendFlag"
    bool mappingFlag = true;          ///< "mappingFlag"
    bool circuitOptimization = true;  ///< "circuitOptimization"
    bool isPostProcess = true;        ///< "isPostProcess" (one-program body only)
    bool IsProbCount = false;         ///< counts instead of probabilities
    std::string hamiltonian;          ///< Hamiltonian text of an expectation task
    std::string ir;                   ///< HalvetIR text of a one-program task
    std::vector<std::string> ir_list; ///< HalvetIR texts of a several-program task
    std::vector<unsigned int> specified_block;
    std::string taskDescribe;
};

namespace QTavrinOS {
/// The record lives in the global namespace; cloud code may name it either way.
using ::CalcConfig;
} // namespace QTavrinOS
