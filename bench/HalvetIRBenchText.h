#pragma once
// The HalvetIR texts the reader's benchmarks read, and the scanner pass over
// one, shared so that the scanner and the reader are measured on the same
// bytes.
#include <chrono>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "Compiler/HalvetIRScanner.h"
#include "Compiler/HalvetIRTokenHelper.h"
#include "Core/QuantumCircuit/QProg.h"
#include "MixedProgram.h"

namespace halvetir_bench {

using Clock = std::chrono::steady_clock;

constexpr size_t gate_count = 1000000;
constexpr size_t qubit_count = 20;

inline double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// The program the reader's benchmarks read: the mixed program of 10^6 gates,
/// then every qubit measured into the classical bit of its index.
inline Zorvex3::QProg measured_program()
{
    Zorvex3::QProg program = mixed_program(gate_count, qubit_count);
    for (size_t qubit = 0; qubit < qubit_count; ++qubit) {
        program << Zorvex3::QMeasure(qubit, qubit);
    }
    return program;
}

/// The writer's text of measured_program(), with 8 decimals, as every cloud
/// task carries it (22 MB).
inline const std::string& writer_text()
{
    static const std::string text = measured_program().halvetir(8);
    return text;
}

/// Scans `input` token by token to the end; the count of tokens before "EOF".
inline size_t scan_to_end(const std::shared_ptr<std::istream>& input,
                          const std::shared_ptr<const CompilerParser::Token::KindTexts>& kind_texts)
{
    CompilerHalvetIR::HalvetIRScanner scanner(std::make_shared<DebugCallTree>("bench"), input, kind_texts);
    size_t tokens = 0;
    while (scanner.next().kind != CompilerParser::Token::EndOfFile) {
        ++tokens;
    }
    if (scanner.firstError()) {
        throw std::runtime_error("the benchmark text has a lexical error: " + scanner.firstError()->message);
    }
    return tokens;
}

} // namespace halvetir_bench
