/*
 * Implements an open-addressing hash table from keyword spellings to token kinds, filled once from
 * a list and then only searched. The slot count is a power of two, at least 8 and at least twice
 * the entry count, so free slots remain and every probe ends. Lookups hash with FNV-1a and step
 * forward one slot at a time.
 */
#include "Compiler/KeywordTable.h"

#include <cstring>

namespace CompilerParser {

namespace {

/// Keywords are a few bytes long: compared in place rather than through a call.
bool same_bytes(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

KeywordTable::KeywordTable(std::initializer_list<std::pair<const char*, Token::Kind>> entries)
{
    size_t capacity = 8;
    // For example, 68 entries need 136 slots, so the capacity doubles from 8 up to 256.
    while (capacity < 2 * entries.size()) {
        capacity *= 2;
    }
    m_slots.resize(capacity);
    for (const auto& [spelling, kind] : entries) {
        const size_t length = std::strlen(spelling);
        size_t at = hash(spelling, length) & (capacity - 1);
        while (m_slots[at].used && m_slots[at].spelling != spelling) {
            at = (at + 1) & (capacity - 1);
        }
        // A repeated spelling replaces the earlier kind without counting as a new entry.
        if (!m_slots[at].used) {
            ++m_size;
        }
        m_slots[at] = Slot{spelling, kind, true};
    }
}

uint32_t KeywordTable::hash(const char* name, size_t length)
{
    // FNV-1a: names are short, and every byte counts.
    uint32_t value = 2166136261U;
    for (size_t i = 0; i < length; ++i) {
        value = (value ^ static_cast<unsigned char>(name[i])) * 16777619U;
    }
    return value;
}

const Token::Kind* KeywordTable::find(const char* name, size_t length) const
{
    if (m_slots.empty()) {
        return nullptr;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash(name, length) & mask; m_slots[at].used; at = (at + 1) & mask) {
        const Slot& slot = m_slots[at];
        // The length is checked first, so "CR" does not match the slot for "CRX".
        if (slot.spelling.size() == length && same_bytes(slot.spelling.data(), name, length)) {
            return &slot.kind;
        }
    }
    return nullptr;
}

} // namespace CompilerParser
