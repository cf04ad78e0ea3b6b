/*
 * Builds one wire piece as three text rows plus a column length, m_len. setName starts the rows
 * with a label. pad_to grows them one column at a time, with blanks above and below and the fill
 * string in the middle; the two subclasses set the fill to a single or a double horizontal glyph.
 * append pads to the given column, adds a box's three rows and returns the column just after the
 * box.
 */
#include "Visualization/Wire.h"

#include <utility>

#include "Visualization/Glyphs.h"

namespace Zorvex3 {

Wire::Wire(std::string fill) : m_fill(std::move(fill)) {}

void Wire::setName(const std::string& label, unsigned long count)
{
    m_top_line.append(count, ' ');
    m_mid_line += label;
    m_bot_line.append(count, ' ');
    m_len = static_cast<int>(count);
}

void Wire::pad_to(int length)
{
    while (m_len < length) {
        m_top_line += ' ';
        m_mid_line += m_fill;
        m_bot_line += ' ';
        ++m_len;
    }
}

int Wire::append(const DrawBox& box, int column)
{
    pad_to(column);
    m_top_line += box.getTopStr();
    m_mid_line += box.getMidStr();
    m_bot_line += box.getBotStr();
    m_len += box.getLen();
    return column + box.getLen();
}

void Wire::updateWireLen(int length)
{
    pad_to(length);
    // Sets m_len to the given length even when the rows were already longer.
    m_len = length;
}

std::string Wire::draw() const
{
    std::string text = m_top_line + "\n" + m_mid_line + "\n";
    if (!m_merged)
        text += m_bot_line + "\n";
    return text;
}

QuantumWire::QuantumWire() : Wire(ulongToUtf8(Glyph::HORIZONTAL)) {}

ClassWire::ClassWire() : Wire(ulongToUtf8(Glyph::DOUBLE_HORIZONTAL)) {}

} // namespace Zorvex3
