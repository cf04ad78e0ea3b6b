#pragma once
// The characters of a circuit text picture. Box-drawing characters are kept as
// integers holding their UTF-8 bytes, most significant byte first, and turned
// into text by ulongToUtf8; the ASCII ones (" ", "!", ">", ":", "X", "M") are
// plain literals where they are used.
#include <string>

namespace Zorvex3 {

namespace Glyph {
enum : unsigned long {
    HORIZONTAL = 0xE29480,        // ─ wire fill, box borders, control mark tail
    VERTICAL = 0xE29482,          // │ box sides, control and swap connectors
    TOP_LEFT = 0xE2948C,          // ┌
    TOP_RIGHT = 0xE29490,         // ┐
    BOTTOM_LEFT = 0xE29494,       // └
    BOTTOM_RIGHT = 0xE29498,      // ┘
    RIGHT_EDGE = 0xE2949C,        // ├ a box's middle row meets the wire on its right
    LEFT_EDGE = 0xE294A4,         // ┤ the wire meets a box's middle row on its left
    CONNECT_BELOW = 0xE294AC,     // ┬
    CONNECT_ABOVE = 0xE294B4,     // ┴
    CROSS = 0xE294BC,             // ┼ a control line crossing a wire
    DOUBLE_HORIZONTAL = 0xE29590, // ═ classical wire fill
    DOUBLE_VERTICAL = 0xE29591,   // ║ measurement line
    MEASURE_LEAVE = 0xE295A5,     // ╥ the measurement line leaving its box
    MEASURE_ARRIVE = 0xE295A9,    // ╩ the measurement line reaching the classical wire
    MEASURE_CROSS = 0xE295AB,     // ╫ the measurement line crossing a quantum wire
    CONTROL_MARK = 0x2A,          // *
    FIRST_BOX_GLYPH = 0xE29480,   // U+2500, the first of the box-drawing and block range
    LAST_BOX_GLYPH = 0xE29786,    // U+25C6, the last character the merge treats as a glyph
};
} // namespace Glyph

/// The non-zero bytes of `value` from the most significant to the least
/// significant; zero bytes are skipped wherever they stand.
std::string ulongToUtf8(unsigned long value);

} // namespace Zorvex3
