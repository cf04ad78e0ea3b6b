#pragma once
// The keywords of a scanner: spelling to token kind, exact and case-sensitive.
// Looked up once for every name of a text, so a lookup neither allocates nor
// hashes more than the name's bytes.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Compiler/Token.h"

namespace CompilerParser {

class KeywordTable {
public:
    KeywordTable() = default;
    KeywordTable(std::initializer_list<std::pair<const char*, Token::Kind>> entries);

    /// The kind of the keyword spelled by the `length` bytes at `name`, or
    /// nullptr when they spell none.
    const Token::Kind* find(const char* name, size_t length) const;
    const Token::Kind* find(const std::string& name) const { return find(name.data(), name.size()); }
    size_t size() const { return m_size; }

private:
    struct Slot {
        std::string spelling;
        Token::Kind kind = Token::None;
        bool used = false;
    };

    static uint32_t hash(const char* name, size_t length);

    std::vector<Slot> m_slots; ///< open addressing, a power of two, at most half full
    size_t m_size = 0;
};

} // namespace CompilerParser
