#pragma once
// A compact description of a program's elements for circuit-model tests.
#include <string>
#include <variant>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"
#include "support/CircuitBuilders.h"

namespace tavrin_test {

/// One text per element: gates described, other kinds by their kind.
inline std::vector<std::string> describe_elements(const std::vector<Zorvex3::ProgElement>& elements)
{
    using namespace Zorvex3;
    std::vector<std::string> texts;
    for (const auto& element : elements) {
        if (const auto* gate = std::get_if<QGate>(&element))
            texts.push_back(describe(*gate));
        else if (const auto* measure = std::get_if<QMeasure>(&element))
            texts.push_back("M " + std::to_string(measure->get_qubit()));
        else if (std::holds_alternative<Karus>(element))
            texts.push_back("karus");
        else if (std::holds_alternative<QCircuit>(element))
            texts.push_back("circuit");
        else
            texts.push_back("prog kind " + std::to_string(std::get<QProg>(element).kind()));
    }
    return texts;
}

} // namespace tavrin_test
