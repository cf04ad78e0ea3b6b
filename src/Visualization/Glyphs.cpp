/*
 * Writes the bytes of an unsigned long as text, most significant first, and drops every zero byte.
 * A value with three non-zero low bytes yields three chars, and 0 yields an empty string.
 */
#include "Visualization/Glyphs.h"

#include <climits>

namespace Zorvex3 {

std::string ulongToUtf8(unsigned long value)
{
    std::string text;
    for (int shift = static_cast<int>(sizeof(value) * CHAR_BIT) - CHAR_BIT; shift >= 0; shift -= CHAR_BIT) {
        const auto byte = static_cast<unsigned char>((value >> shift) & 0xFFu);
        if (byte != 0)
            text.push_back(static_cast<char>(byte));
    }
    return text;
}

} // namespace Zorvex3
