// Prints the framework's gate kinds with their numbers.
#include "Core/QuantumCircuit/QuantumGate/GateType.h"

#include <iostream>

int main()
{
    for (const auto& [kind, name] : Zorvex3::gate_type_to_name)
        std::cout << static_cast<int>(kind) << '\t' << name << '\n';
    return 0;
}
