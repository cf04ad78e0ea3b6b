#include "Compiler/TokenReplayScanner.h"

namespace CompilerParser {

TokenReplayScanner::TokenReplayScanner(std::vector<Token> tokens, std::shared_ptr<const KindTexts> kind_texts)
    : Scanner(nullptr, nullptr, std::move(kind_texts)), m_tokens(std::move(tokens))
{
}

Token TokenReplayScanner::next()
{
    if (m_next < m_tokens.size()) {
        return m_tokens[m_next++];
    }
    Token end;
    end.kind = Token::EndOfFile;
    if (!m_tokens.empty()) {
        end.line = m_tokens.back().endLine;
        end.column = m_tokens.back().endColumn;
    }
    return end;
}

} // namespace CompilerParser
