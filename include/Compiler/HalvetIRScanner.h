#pragma once
// The scanner of HalvetIR text: the HalvetIR keyword table, and the choice of
// the routine that makes the next token from the byte it starts with.
#include <cstddef>
#include <memory>
#include <vector>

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

    /// The operands of a gate statement as the writer writes them, read in
    /// one step when the scanner stands right after the "q" that starts them:
    /// "[i]", then ",q[i]" for each further qubit, then, when `params` is not
    /// empty, "," and the values in parentheses, separated by ",". Indices
    /// are decimal digits; values decimal literals with an optional "-" and
    /// fraction; nothing stands between the parts (no blank, comment or line
    /// end). Fills `qubits` and `params`, sized by the caller, with what the
    /// tokens of that text hold, and consumes it. Any other text, or one that
    /// goes on in the next chunk, is left for the tokens: nothing is
    /// consumed and the result is false.
    bool readPlainOperands(std::vector<size_t>& qubits, std::vector<double>& params);
};

} // namespace CompilerHalvetIR
