// The HalvetIR reader, fed any text: QProg(text, false). A read ends with a
// program or with a std::exception; a crash, a sanitizer report, a hang, a
// stack overflow or any other thrown type is a finding.
//
// The reader's bounds are lowered so that a short text cannot ask for work
// that only its size bounds by default: a whole-register statement runs once
// per declared qubit, and gates that each call the one before twice double
// the gates per line.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <streambuf>
#include <string>

#include "../FuzzSupport.h"
#include "Compiler/ReaderLimits.h"
#include "Core/QuantumCircuit/QProg.h"

namespace {

/// Drops everything written to it.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

/// Sends std::cerr nowhere while it lives: every failed read writes its
/// report there. Sanitizer reports do not go through std::cerr.
class QuietErrors {
public:
    QuietErrors() : m_saved(std::cerr.rdbuf(&m_null)) {}
    ~QuietErrors() { std::cerr.rdbuf(m_saved); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    NullBuffer m_null;
    std::streambuf* m_saved;
};

void lower_bounds_once()
{
    static const bool lowered = [] {
        CompilerParser::ReaderLimits limits;
        limits.register_size = 64;
        limits.gates_per_read = 20000;
        CompilerParser::ReaderLimits::set(limits);
        return true;
    }();
    (void)lowered;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tavrin_fuzz::silence_standard_output();
    lower_bounds_once();
    const QuietErrors quiet;
    try {
        Zorvex3::QProg program(std::string(reinterpret_cast<const char*>(data), size), false);
    } catch (const std::exception&) {
        // A refused text.
    }
    return 0;
}
