#pragma once
// A scanner that hands out a list of tokens made beforehand instead of reading
// bytes: the user-gate expansion evaluates a parameter's tokens with its names
// already bound, and the statement-tree grammar, whose keyword kinds no text
// scanner makes, is read from token lists.
#include <cstddef>
#include <memory>
#include <vector>

#include "Compiler/Scanner.h"

namespace CompilerParser {

class TokenReplayScanner : public Scanner {
public:
    /// The tokens in order, then "EOF" for ever; a last "EOF" in the list is
    /// not needed.
    TokenReplayScanner(std::vector<Token> tokens, std::shared_ptr<const KindTexts> kind_texts);

    void nextInto(Token& token) override;

private:
    std::vector<Token> m_tokens;
    size_t m_next = 0;
};

} // namespace CompilerParser
