/*
 * Replays a fixed list of tokens instead of scanning text. The base scanner is built with no
 * input, and each nextInto copies the next stored token until the list runs out. After that, every
 * call yields EndOfFile at the last token's end position, or at a default token's position when
 * the list is empty.
 */
#include "Compiler/TokenReplayScanner.h"

namespace CompilerParser {

TokenReplayScanner::TokenReplayScanner(std::vector<Token> tokens, std::shared_ptr<const KindTexts> kind_texts)
    : Scanner(nullptr, nullptr, std::move(kind_texts)), m_tokens(std::move(tokens))
{
}

void TokenReplayScanner::nextInto(Token& token)
{
    if (m_next < m_tokens.size()) {
        token = m_tokens[m_next++];
        return;
    }
    token = Token();
    token.kind = Token::EndOfFile;
    if (!m_tokens.empty()) {
        token.line = m_tokens.back().endLine;
        token.column = m_tokens.back().endColumn;
    }
}

} // namespace CompilerParser
