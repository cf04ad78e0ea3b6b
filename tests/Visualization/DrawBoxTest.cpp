/*
 * Checks the three text rows and the width of each box shape used to draw circuits. rows_of copies
 * a DrawBox's top, middle and bottom strings and its length into a Rows value. gtest compares Rows
 * with == and prints them with << when a check fails. The tests cover labelled boxes on one wire,
 * the connection glyphs added by set_top_connected and set_bot_connected, the pieces of boxes
 * spanning several wires, and fixed-glyph boxes before and after connection.
 */
#include "Visualization/DrawBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace Zorvex3;

// Gathers a box's rows and its column count so that a whole box is checked in one expectation.
struct Rows {
    std::string top, middle, bottom;
    int length;
    bool operator==(const Rows& other) const
    {
        return top == other.top && middle == other.middle && bottom == other.bottom && length == other.length;
    }
};

// Printing each row on its own line makes a failing box read as it would be drawn.
std::ostream& operator<<(std::ostream& out, const Rows& rows)
{
    return out << "\n" << rows.top << "\n" << rows.middle << "\n" << rows.bottom << "\n(" << rows.length << ")";
}

Rows rows_of(const DrawBox& box)
{
    return {box.getTopStr(), box.getMidStr(), box.getBotStr(), box.getLen()};
}

TEST(BoxOnQuWire, BorderAsWideAsTheLabel)
{
    // The width is the label length plus the two border columns: "H" gives 3 and "CNOT" gives 6.
    EXPECT_EQ(rows_of(BoxOnQuWire("H")), (Rows{"┌─┐", "┤H├", "└─┘", 3}));
    EXPECT_EQ(rows_of(BoxOnQuWire("CNOT")), (Rows{"┌────┐", "┤CNOT├", "└────┘", 6}));
}

TEST(BoxOnQuWire, ConnectionGlyphInTheMiddleColumn)
{
    struct Case {
        std::string label;
        bool above;
        bool below;
        Rows rows;
    };
    // The glyph sits at column length/2, counting from 0. Width 3 puts it at column 1, width 4
    // ("CZ") at column 2, and width 6 ("CNOT") at column 3.
    const Case cases[] = {
        {"H", true, false, {"┌┴┐", "┤H├", "└─┘", 3}},
        {"H", false, true, {"┌─┐", "┤H├", "└┬┘", 3}},
        {"H", true, true, {"┌┴┐", "┤H├", "└┬┘", 3}},
        // An even width puts the glyph right of the centre.
        {"CZ", true, false, {"┌─┴┐", "┤CZ├", "└──┘", 4}},
        {"CNOT", true, false, {"┌──┴─┐", "┤CNOT├", "└────┘", 6}},
    };
    for (const auto& c : cases) {
        // Each case builds a fresh box, so connections set in one case cannot carry over to the
        // next.
        BoxOnQuWire box(c.label);
        if (c.above)
            box.set_top_connected();
        if (c.below)
            box.set_bot_connected();
        EXPECT_EQ(rows_of(box), c.rows) << c.label;
    }
}

TEST(FramedBox, SetStrPastTheRowEndThrows)
{
    BoxOnQuWire box("H");
    std::string row = "ab";
    // "┴" is three bytes in UTF-8. Starting at byte 1 of the two-byte row "ab", it would run past
    // the row's end, so setStr must throw out_of_range.
    EXPECT_THROW(box.setStr(row, 1, "┴"), std::out_of_range);
}

TEST(TallBoxPieces, RowsOfEachPiece)
{
    struct Case {
        const char* piece;
        // A factory per case builds the piece behind a DrawBox pointer, so each piece is read
        // through the base interface.
        std::function<std::unique_ptr<DrawBox>()> make;
        Rows rows;
    };
    const Case cases[] = {
        {"top", [] { return std::make_unique<BoxMoreTopWire>("U", "0"); }, {"┌─────┐", "┤0    ├", "│     │", 7}},
        {"name between middles",
         [] { return std::make_unique<BoxMoreMidTWire>("CZ", " "); },
         {"│  CZ  │", "┤      ├", "│      │", 8}},
        {"named middle",
         [] { return std::make_unique<BoxMoreMidWire>("U", "1"); },
         {"│     │", "┤1 U  ├", "│     │", 7}},
        {"other middle",
         [] { return std::make_unique<BoxMoreMidBWire>("U", " "); },
         {"│     │", "┤     ├", "│     │", 7}},
        {"two-wire bottom",
         [] { return std::make_unique<BoxMoreBotWire>("RZZ", "1"); },
         {"│  RZZ  │", "┤1      ├", "└───────┘", 9}},
        {"bottom", [] { return std::make_unique<BoxMoreOraBotWire>("U", "2"); }, {"│     │", "┤2    ├", "└─────┘", 7}},
        // Two-digit positions widen every piece of the box by one column.
        {"wide top",
         [] { return std::make_unique<BoxMoreTopWire>("U", "0", 2); },
         {"┌──────┐", "┤0     ├", "│      │", 8}},
        {"wide named middle",
         [] { return std::make_unique<BoxMoreMidWire>("U", "5", 2); },
         {"│      │", "┤5  U  ├", "│      │", 8}},
        {"wide bottom",
         [] { return std::make_unique<BoxMoreOraBotWire>("U", "10", 2); },
         {"│      │", "┤10    ├", "└──────┘", 8}},
        {"wide name between middles",
         [] { return std::make_unique<BoxMoreMidTWire>("U", " ", 2); },
         {"│   U  │", "┤      ├", "│      │", 8}},
    };
    for (const auto& c : cases) {
        const auto box = c.make();
        box->set_top_connected(); // tall pieces show no connection
        box->set_bot_connected();
        EXPECT_EQ(rows_of(*box), c.rows) << c.piece;
    }
}

TEST(FixedBoxes, RowsAndConnections)
{
    struct Case {
        const char* box;
        std::function<std::unique_ptr<DrawBox>()> make;
        Rows plain;
        Rows connected; // after set_top_connected and set_bot_connected
    };
    // Only ControlQuBit, SwapFrom and SwapTo change when connected. MeasureTo writes its classical
    // bit right-aligned in two columns, so 10 fills both columns and 0 or 9 gets a leading space.
    const Case cases[] = {
        {"MeasureFrom",
         [] { return std::make_unique<MeasureFrom>(); },
         {" ┌─┐", "─┤M├", " └╥┘", 4},
         {" ┌─┐", "─┤M├", " └╥┘", 4}},
        {"MeasureTo 0", [] { return std::make_unique<MeasureTo>(0); }, {"", "╩═", " 0", 2}, {"", "╩═", " 0", 2}},
        {"MeasureTo 9", [] { return std::make_unique<MeasureTo>(9); }, {"", "╩═", " 9", 2}, {"", "╩═", " 9", 2}},
        {"MeasureTo 10", [] { return std::make_unique<MeasureTo>(10); }, {"", "╩═", "10", 2}, {"", "╩═", "10", 2}},
        {"MeasureLine", [] { return std::make_unique<MeasureLine>(); }, {"║", "╫", "║", 1}, {"║", "╫", "║", 1}},
        {"ControlQuBit", [] { return std::make_unique<ControlQuBit>(); }, {"  ", "*─", "  ", 2}, {"│ ", "*─", "│ ", 2}},
        {"ControlLine", [] { return std::make_unique<ControlLine>(); }, {"│", "┼", "│", 1}, {"│", "┼", "│", 1}},
        {"SwapFrom", [] { return std::make_unique<SwapFrom>(); }, {" ", "X", "│", 1}, {"│", "X", "│", 1}},
        {"SwapTo", [] { return std::make_unique<SwapTo>(); }, {"│", "X", " ", 1}, {"│", "X", "│", 1}},
        {"BarrierLine", [] { return std::make_unique<BarrierLine>(); }, {"!", "!", "!", 1}, {"!", "!", "!", 1}},
        {"BarrierBridgeLine",
         [] { return std::make_unique<BarrierBridgeLine>(); },
         {" ", " ", " ", 1},
         {" ", " ", " ", 1}},
        {"LayerLine", [] { return std::make_unique<LayerLine>(); }, {" ", " ", " ", 1}, {" ", " ", " ", 1}},
        {"WrapLine", [] { return std::make_unique<WrapLine>(); }, {">", ">", ">", 1}, {">", ">", ">", 1}},
        {"TimeSequenceLine",
         [] { return std::make_unique<TimeSequenceLine>("12", ":─", ": ", 2); },
         {"12", ":─", ": ", 2},
         {"12", ":─", ": ", 2}},
    };
    for (const auto& c : cases) {
        const auto box = c.make();
        EXPECT_EQ(rows_of(*box), c.plain) << c.box;
        box->set_top_connected();
        box->set_bot_connected();
        EXPECT_EQ(rows_of(*box), c.connected) << c.box;
    }
}

TEST(ControlQuBit, EachConnectionAloneAndTheCircuitControlMark)
{
    ControlQuBit above;
    above.set_top_connected();
    // One connection alone adds a bar only on its own side. set_to_circuit_control does not change
    // the rows shown here.
    EXPECT_EQ(rows_of(above), (Rows{"│ ", "*─", "  ", 2}));
    ControlQuBit below;
    below.set_bot_connected();
    below.set_to_circuit_control();
    EXPECT_EQ(rows_of(below), (Rows{"  ", "*─", "│ ", 2}));
}

} // namespace
