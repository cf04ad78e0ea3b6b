#pragma once
// Coupling graphs of chips, and chip descriptions, for transpiler tests.
#include <string>
#include <utility>
#include <vector>

#include "Transpiler/Framework/ChipBackend.h"

namespace tavrin_test {

/// The 20-qubit chip of four rows of five, qubit 5r + c, with both diagonals
/// of the squares whose top-left corner (r, c) has r + c odd: 43 couplers.
inline std::vector<std::vector<int>> tokyo_chip()
{
    return {{0, 1},   {1, 2},   {2, 3},   {3, 4},   {5, 6},   {6, 7},   {7, 8},   {8, 9},  {10, 11},
            {11, 12}, {12, 13}, {13, 14}, {15, 16}, {16, 17}, {17, 18}, {18, 19}, {0, 5},  {1, 6},
            {2, 7},   {3, 8},   {4, 9},   {5, 10},  {6, 11},  {7, 12},  {8, 13},  {9, 14}, {10, 15},
            {11, 16}, {12, 17}, {13, 18}, {14, 19}, {1, 7},   {2, 6},   {3, 9},   {4, 8},  {5, 11},
            {6, 10},  {7, 13},  {8, 12},  {11, 17}, {12, 16}, {13, 19}, {14, 18}};
}

/// A chip description of the coupling edges `topology` and the basic gates `gates`.
inline Zorvex3::ChipBackend backend_of(std::vector<std::vector<int>> topology, std::vector<std::string> gates)
{
    Zorvex3::ChipBackend backend;
    backend.topology = std::move(topology);
    backend.basic_gates = std::move(gates);
    return backend;
}

} // namespace tavrin_test
