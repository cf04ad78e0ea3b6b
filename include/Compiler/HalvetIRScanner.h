#pragma once
// The scanner of HalvetIR text: the HalvetIR keyword table, and the choice of
// the routine that makes the next token from the byte it starts with.
#include <memory>

#include "Compiler/Scanner.h"

namespace CompilerHalvetIR {

class HalvetIRScanner : public CompilerParser::Scanner {
public:
    HalvetIRScanner(std::shared_ptr<DebugCallTree> call_tree, std::shared_ptr<std::istream> input,
                    std::shared_ptr<const KindTexts> kind_texts);

    /// A "-" right before a digit belongs to the number, also after a name or
    /// a number: 3-2 is 3 followed by -2.
    void nextInto(CompilerParser::Token& token) override;

    /// Looks names up in the HalvetIR keywords (68 spellings of 67 kinds).
    void prepare_scanner_class();
};

} // namespace CompilerHalvetIR
