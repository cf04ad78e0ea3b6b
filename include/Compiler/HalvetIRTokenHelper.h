#pragma once
// Owner of a reading job's kind-text table: the generic texts plus the
// HalvetIR keywords and literal kinds.
#include <memory>

#include "Compiler/Token.h"

namespace CompilerHalvetIR {

class HalvetIRTokenHelper {
public:
    using KindTexts = CompilerParser::Token::KindTexts;

    explicit HalvetIRTokenHelper(std::shared_ptr<KindTexts> table) : m_kind_texts(std::move(table)) {}

    /// Fills the table: the generic texts, "None", the keyword texts and the
    /// three literal kinds.
    void prepare_token_class();

    const std::shared_ptr<KindTexts>& kind_texts() const { return m_kind_texts; }

    /// A new table, filled.
    static std::shared_ptr<const KindTexts> make_kind_texts();

private:
    std::shared_ptr<KindTexts> m_kind_texts;
};

} // namespace CompilerHalvetIR
