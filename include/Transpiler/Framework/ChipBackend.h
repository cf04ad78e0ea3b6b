#pragma once
// A chip description filled by the caller field by field: read by the
// chip-description form of transpile and by the chip instruction writer.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Zorvex3 {

struct ChipBackend {
    /// The chip's coupling edges, {a, b} each.
    std::vector<std::vector<int>> topology;
    /// Basic gate names, as in the gate-name table.
    std::vector<std::string> basic_gates;
    /// A pair of compensation angles per qubit pair, for the RPhi form.
    std::map<std::pair<size_t, size_t>, std::pair<double, double>> compensate_angles;
    /// A value per qubit pair; CZ gates of one group are kept out of one layer.
    std::map<std::pair<size_t, size_t>, int> cz_pair_group;
    /// Layer times of ECHO, RPhi and CZ in the chip instruction JSON.
    int echo_time = 0;
    int rphi_time = 0;
    int cz_time = 0;
};

} // namespace Zorvex3
