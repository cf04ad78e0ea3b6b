#pragma once
// A Hamiltonian as a list of Pauli terms: the factors of a term keyed by qubit
// (so they come in ascending qubit order) and the term's coefficient.
#include <complex>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

using QuantumHamiltonianData = std::vector<std::pair<std::map<std::size_t, char>, std::complex<double>>>;
