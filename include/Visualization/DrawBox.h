#pragma once
// Boxes of a circuit text picture: cells three text rows high (top, middle,
// bottom) that are appended to a wire at a column. A box is as many columns
// wide as getLen() says; its rows need not all be that wide.
#include <cstddef>
#include <string>

namespace Zorvex3 {

class DrawBox {
public:
    DrawBox(const std::string& top, const std::string& middle, const std::string& bottom);
    virtual ~DrawBox() = default;

    virtual const std::string& getTopStr() const { return m_top_format; }
    virtual const std::string& getMidStr() const { return m_mid_format; }
    virtual const std::string& getBotStr() const { return m_bot_format; }
    /// Marks a line leaving the box upwards or downwards; most boxes show none.
    virtual void set_top_connected() {}
    virtual void set_bot_connected() {}
    /// Width in columns.
    virtual int getLen() const = 0;

protected:
    std::string m_top_format;
    std::string m_mid_format;
    std::string m_bot_format;
};

// ---------------------------------------------------------------- boxes framed on a quantum wire

/// The left and right glyph of each row of a framed box.
struct BoxFrame {
    unsigned long top_left, top_right;
    unsigned long mid_left, mid_right;
    unsigned long bot_left, bot_right;
};

/// The inner texts of a framed box's rows and its width in columns.
struct BoxRows {
    std::string top;
    std::string middle;
    std::string bottom;
    int length;
};

/// A box whose rows are a frame glyph, an inner text and a frame glyph, drawn on
/// a wire filled with "─". Every column of its rows but the inner ASCII text
/// is a three-byte glyph. A one-wire box is framed "┌%s┐" / "┤%s├" / "└%s┘";
/// the pieces of a tall box, one per wire it spans, "┌%s┐" / "┤%s├" / "│%s│"
/// on top, "│%s│" / "┤%s├" / "│%s│" between and "│%s│" / "┤%s├" / "└%s┘" below.
class FramedBox : public DrawBox {
public:
    int getLen() const override { return m_len; }
    /// Overwrites the row from column `column` on with the glyph's bytes; the
    /// columns before it must be three-byte glyphs. Past the row's end it
    /// throws std::out_of_range.
    virtual void setStr(std::string& row, int column, const std::string& glyph);

protected:
    FramedBox(const BoxFrame& frame, const BoxRows& rows);

    int m_len;
};

/// A one-wire gate box: "┌─┐" / "┤H├" / "└─┘", label length + 2 columns. A
/// connection puts "┴" (above) or "┬" (below) in the border's middle column.
class BoxOnQuWire : public FramedBox {
public:
    explicit BoxOnQuWire(const std::string& label);
    void set_top_connected() override;
    void set_bot_connected() override;
};

// The pieces of a tall box, label length + 6 columns each. The position label
// (a gate qubit's place in the gate's qubit list, or " ") stands at the left
// edge of the middle row; `position_width` widens every piece of one box alike
// when some position label of the box has more than one digit.

/// Upper edge, on the lowest wire.
class BoxMoreTopWire : public FramedBox {
public:
    BoxMoreTopWire(const std::string& label, const std::string& position, int position_width = 1);
};
/// The name in the top row, between the two middle wires of an even span.
class BoxMoreMidTWire : public FramedBox {
public:
    BoxMoreMidTWire(const std::string& label, const std::string& position, int position_width = 1);
};
/// The name in the middle row, on the middle wire of an odd span.
class BoxMoreMidWire : public FramedBox {
public:
    BoxMoreMidWire(const std::string& label, const std::string& position, int position_width = 1);
};
/// Any other wire inside the span.
class BoxMoreMidBWire : public FramedBox {
public:
    BoxMoreMidBWire(const std::string& label, const std::string& position, int position_width = 1);
};
/// Lower edge of a two-wire box, the name in its top row between the two wires.
class BoxMoreBotWire : public FramedBox {
public:
    BoxMoreBotWire(const std::string& label, const std::string& position, int position_width = 1);
};
/// Lower edge of a box over more than two wires.
class BoxMoreOraBotWire : public FramedBox {
public:
    BoxMoreOraBotWire(const std::string& label, const std::string& position, int position_width = 1);
};

// ---------------------------------------------------------------- fixed boxes

/// " ┌─┐" / "─┤M├" / " └╥┘".
class MeasureFrom : public DrawBox {
public:
    MeasureFrom();
    int getLen() const override { return 4; }
};

/// Where the measurement line meets the classical wire: "" / "╩═" / the
/// classical bit's number, right-aligned in two columns (" 9", "10").
class MeasureTo : public DrawBox {
public:
    explicit MeasureTo(size_t cbit);
    int getLen() const override { return 2; }
};

/// "║" / "╫" / "║": the measurement line crossing a quantum wire.
class MeasureLine : public DrawBox {
public:
    MeasureLine();
    int getLen() const override { return 1; }
};

/// "  " / "*─" / "  "; a connection draws "│ " above or below the mark.
class ControlQuBit : public DrawBox {
public:
    ControlQuBit();
    int getLen() const override { return 2; }
    void set_top_connected() override;
    void set_bot_connected() override;
    void set_to_circuit_control();
};

/// "│" / "┼" / "│": a control line crossing a wire.
class ControlLine : public DrawBox {
public:
    ControlLine();
    int getLen() const override { return 1; }
};

/// The upper swap mark " " / "X" / "│".
class SwapFrom : public DrawBox {
public:
    SwapFrom();
    int getLen() const override { return 1; }
    void set_top_connected() override;
    void set_bot_connected() override;
};

/// The lower swap mark "│" / "X" / " ".
class SwapTo : public DrawBox {
public:
    SwapTo();
    int getLen() const override { return 1; }
    void set_top_connected() override;
    void set_bot_connected() override;
};

/// "!" in every row.
class BarrierLine : public DrawBox {
public:
    BarrierLine();
    int getLen() const override { return 1; }
    void set_top_connected() override;
    void set_bot_connected() override;
};

/// A blank column on a wire that a barrier passes over.
class BarrierBridgeLine : public DrawBox {
public:
    BarrierBridgeLine();
    int getLen() const override { return 1; }
};

/// The blank column that ends a layer.
class LayerLine : public DrawBox {
public:
    LayerLine();
    int getLen() const override { return 1; }
};

/// The ">" column that closes a wrapped segment.
class WrapLine : public DrawBox {
public:
    WrapLine();
    int getLen() const override { return 1; }
};

/// A column of time-sequence marks, `length` columns wide.
class TimeSequenceLine : public DrawBox {
public:
    TimeSequenceLine(const std::string& top, const std::string& middle, const std::string& bottom, int length);
    int getLen() const override { return m_len; }

private:
    int m_len;
};

} // namespace Zorvex3
