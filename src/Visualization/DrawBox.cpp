/*
 * Builds the three text rows (top, middle, bottom) of each cell in a text circuit drawing.
 * FramedBox wraps the contents of a BoxRows in the glyphs of a BoxFrame. A gate on one wire gets a
 * closed frame. A gate spanning several wires is stacked from top, middle and bottom pieces whose
 * open sides carry vertical glyphs, so the pieces join into one tall box. Fixed boxes for
 * measurement, control, swap, barrier and spacing hold literal rows. Their set_*_connected methods
 * rewrite the top or bottom row so that a link to another wire can pass through.
 */
#include "Visualization/DrawBox.h"

#include <algorithm>

#include "Visualization/Glyphs.h"

namespace Zorvex3 {

namespace {

// Fields in the order top-left, top-right, middle-left, middle-right, bottom-left, bottom-right.
// The frames differ only at corners: TOP_FRAME leaves the bottom open, BOT_FRAME the top, and
// MID_FRAME both.
constexpr BoxFrame ON_WIRE_FRAME = {Glyph::TOP_LEFT,   Glyph::TOP_RIGHT,   Glyph::LEFT_EDGE,
                                    Glyph::RIGHT_EDGE, Glyph::BOTTOM_LEFT, Glyph::BOTTOM_RIGHT};
constexpr BoxFrame TOP_FRAME = {Glyph::TOP_LEFT,   Glyph::TOP_RIGHT, Glyph::LEFT_EDGE,
                                Glyph::RIGHT_EDGE, Glyph::VERTICAL,  Glyph::VERTICAL};
constexpr BoxFrame MID_FRAME = {Glyph::VERTICAL,   Glyph::VERTICAL, Glyph::LEFT_EDGE,
                                Glyph::RIGHT_EDGE, Glyph::VERTICAL, Glyph::VERTICAL};
constexpr BoxFrame BOT_FRAME = {Glyph::VERTICAL,   Glyph::VERTICAL,    Glyph::LEFT_EDGE,
                                Glyph::RIGHT_EDGE, Glyph::BOTTOM_LEFT, Glyph::BOTTOM_RIGHT};

std::string border(int columns)
{
    const std::string unit = ulongToUtf8(Glyph::HORIZONTAL);
    std::string text;
    // A glyph may take several bytes, so the reserve scales by unit.size(). A negative count gives
    // an empty string.
    text.reserve(unit.size() * static_cast<size_t>(std::max(columns, 0)));
    for (int i = 0; i < columns; ++i)
        text += unit;
    return text;
}

std::string blanks(int columns)
{
    // Clamped so that a negative count cannot become a huge size_t.
    return std::string(static_cast<size_t>(std::max(columns, 0)), ' ');
}

std::string framed(unsigned long left, const std::string& inner, unsigned long right)
{
    return ulongToUtf8(left) + inner + ulongToUtf8(right);
}

BoxRows one_wire_rows(const std::string& label)
{
    // For example, label "H" gives a bar, "H", a bar and length 3, which is the label plus its two
    // side glyphs.
    const int n = static_cast<int>(label.size());
    return {border(n), label, border(n), n + 2};
}

/// Rows of the pieces of one tall box. The inner text is the label's length
/// + 3 + the position width columns, so with one-digit positions every piece
/// is the label's length + 6 columns wide.
class TallPiece {
public:
    // Example with label "CX", position "0" and width 1: m_width is 1 and m_inner is 2 + 3 + 1 =
    // 6. So position_row, named_middle ("0 CX  ") and name_row ("  CX  ") are each 6 columns wide.
    TallPiece(const std::string& label, const std::string& position, int position_width)
        : m_label(label), m_width(std::max(position_width, static_cast<int>(position.size()))),
          m_inner(static_cast<int>(label.size()) + 3 + m_width),
          m_position(position + blanks(m_width - static_cast<int>(position.size())))
    {
    }

    // The lengths add 2 for the frame's two side columns.
    BoxRows top() const { return {border(m_inner), position_row(), blanks(m_inner), m_inner + 2}; }
    BoxRows named_between_middles() const { return {name_row(), position_row(), blanks(m_inner), m_inner + 2}; }
    BoxRows named_middle() const
    {
        return {blanks(m_inner), m_position + " " + m_label + "  ", blanks(m_inner), m_inner + 2};
    }
    BoxRows plain_middle() const { return {blanks(m_inner), position_row(), blanks(m_inner), m_inner + 2}; }
    BoxRows named_bottom() const { return {name_row(), position_row(), border(m_inner), m_inner + 2}; }
    BoxRows plain_bottom() const { return {blanks(m_inner), position_row(), border(m_inner), m_inner + 2}; }

private:
    std::string position_row() const { return m_position + blanks(m_inner - m_width); }
    /// The name in a top row, in the columns it has in a named middle row.
    std::string name_row() const { return blanks(m_width + 1) + m_label + "  "; }

    std::string m_label;
    int m_width;
    int m_inner;
    std::string m_position;
};

} // namespace

// Derived classes rewrite these three rows directly after construction.
DrawBox::DrawBox(const std::string& top, const std::string& middle, const std::string& bottom)
    : m_top_format(top), m_mid_format(middle), m_bot_format(bottom)
{
}

// ---------------------------------------------------------------- framed boxes

FramedBox::FramedBox(const BoxFrame& frame, const BoxRows& rows)
    : DrawBox(framed(frame.top_left, rows.top, frame.top_right), framed(frame.mid_left, rows.middle, frame.mid_right),
              framed(frame.bot_left, rows.bottom, frame.bot_right)),
      m_len(rows.length)
{
}

void FramedBox::setStr(std::string& row, int column, const std::string& glyph)
{
    // Column c starts at byte 3c. The method is used only on top and bottom rows made of border
    // glyphs. at() throws std::out_of_range rather than writing past the row.
    const size_t start = 3 * static_cast<size_t>(column);
    for (size_t k = 0; k < glyph.size(); ++k)
        row.at(start + k) = glyph[k];
}

BoxOnQuWire::BoxOnQuWire(const std::string& label) : FramedBox(ON_WIRE_FRAME, one_wire_rows(label)) {}

void BoxOnQuWire::set_top_connected()
{
    // m_len / 2 is the middle column. For label "H", m_len is 3, so the glyph goes in column 1,
    // right after the corner.
    setStr(m_top_format, m_len / 2, ulongToUtf8(Glyph::CONNECT_ABOVE));
}

void BoxOnQuWire::set_bot_connected()
{
    setStr(m_bot_format, m_len / 2, ulongToUtf8(Glyph::CONNECT_BELOW));
}

BoxMoreTopWire::BoxMoreTopWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(TOP_FRAME, TallPiece(label, position, position_width).top())
{
}
BoxMoreMidTWire::BoxMoreMidTWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(MID_FRAME, TallPiece(label, position, position_width).named_between_middles())
{
}
BoxMoreMidWire::BoxMoreMidWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(MID_FRAME, TallPiece(label, position, position_width).named_middle())
{
}
BoxMoreMidBWire::BoxMoreMidBWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(MID_FRAME, TallPiece(label, position, position_width).plain_middle())
{
}
BoxMoreBotWire::BoxMoreBotWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(BOT_FRAME, TallPiece(label, position, position_width).named_bottom())
{
}
BoxMoreOraBotWire::BoxMoreOraBotWire(const std::string& label, const std::string& position, int position_width)
    : FramedBox(BOT_FRAME, TallPiece(label, position, position_width).plain_bottom())
{
}

// ---------------------------------------------------------------- fixed boxes

MeasureFrom::MeasureFrom()
    : DrawBox(" " + ulongToUtf8(Glyph::TOP_LEFT) + ulongToUtf8(Glyph::HORIZONTAL) + ulongToUtf8(Glyph::TOP_RIGHT),
              ulongToUtf8(Glyph::HORIZONTAL) + ulongToUtf8(Glyph::LEFT_EDGE) + "M" + ulongToUtf8(Glyph::RIGHT_EDGE),
              " " + ulongToUtf8(Glyph::BOTTOM_LEFT) + ulongToUtf8(Glyph::MEASURE_LEAVE) +
                  ulongToUtf8(Glyph::BOTTOM_RIGHT))
{
}

MeasureTo::MeasureTo(size_t cbit)
    : DrawBox("", ulongToUtf8(Glyph::MEASURE_ARRIVE) + ulongToUtf8(Glyph::DOUBLE_HORIZONTAL),
              (cbit < 10 ? " " : "") + std::to_string(cbit))
{
}

MeasureLine::MeasureLine()
    : DrawBox(ulongToUtf8(Glyph::DOUBLE_VERTICAL), ulongToUtf8(Glyph::MEASURE_CROSS),
              ulongToUtf8(Glyph::DOUBLE_VERTICAL))
{
}

ControlQuBit::ControlQuBit() : DrawBox("  ", ulongToUtf8(Glyph::CONTROL_MARK) + ulongToUtf8(Glyph::HORIZONTAL), "  ") {}

void ControlQuBit::set_top_connected()
{
    // The two blank columns become a vertical glyph and a space, so the link meets the control
    // mark.
    m_top_format = ulongToUtf8(Glyph::VERTICAL) + " ";
}

void ControlQuBit::set_bot_connected()
{
    m_bot_format = ulongToUtf8(Glyph::VERTICAL) + " ";
}

void ControlQuBit::set_to_circuit_control()
{
    // Restores the middle row that the constructor sets.
    m_mid_format = ulongToUtf8(Glyph::CONTROL_MARK) + ulongToUtf8(Glyph::HORIZONTAL);
}

ControlLine::ControlLine()
    : DrawBox(ulongToUtf8(Glyph::VERTICAL), ulongToUtf8(Glyph::CROSS), ulongToUtf8(Glyph::VERTICAL))
{
}

// The bottom row is already vertical, so only set_top_connected changes this box. SwapTo is the
// same with top and bottom swapped.
SwapFrom::SwapFrom() : DrawBox(" ", "X", ulongToUtf8(Glyph::VERTICAL)) {}

void SwapFrom::set_top_connected()
{
    m_top_format = ulongToUtf8(Glyph::VERTICAL);
}

void SwapFrom::set_bot_connected()
{
    m_bot_format = ulongToUtf8(Glyph::VERTICAL);
}

SwapTo::SwapTo() : DrawBox(ulongToUtf8(Glyph::VERTICAL), "X", " ") {}

void SwapTo::set_top_connected()
{
    m_top_format = ulongToUtf8(Glyph::VERTICAL);
}

void SwapTo::set_bot_connected()
{
    m_bot_format = ulongToUtf8(Glyph::VERTICAL);
}

BarrierLine::BarrierLine() : DrawBox("!", "!", "!") {}

void BarrierLine::set_top_connected()
{
    m_top_format = "!";
}

void BarrierLine::set_bot_connected()
{
    m_bot_format = "!";
}

// Blank and ">" cells only fill or mark columns; they have no connection methods.
BarrierBridgeLine::BarrierBridgeLine() : DrawBox(" ", " ", " ") {}

LayerLine::LayerLine() : DrawBox(" ", " ", " ") {}

WrapLine::WrapLine() : DrawBox(">", ">", ">") {}

// Takes all three rows as given, together with a length stored in m_len.
TimeSequenceLine::TimeSequenceLine(const std::string& top, const std::string& middle, const std::string& bottom,
                                   int length)
    : DrawBox(top, middle, bottom), m_len(length)
{
}

} // namespace Zorvex3
