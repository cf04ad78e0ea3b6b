/*
 * Tests single wires. append places a piece at a column, padding the wire with its fill, and
 * returns the column where the piece ends. setName and updateWireLen set and extend the length.
 * draw prints the three rows, or only the top two once the wire is flagged as merged.
 */
#include "Visualization/Wire.h"

#include <gtest/gtest.h>

namespace {

using namespace Zorvex3;

TEST(Wire, AppendPadsWithTheFillUpToTheColumn)
{
    QuantumWire wire;
    // ControlQuBit is two columns, "*─". Placed at column 5, it gets five '─' before it and ends
    // at 7.
    EXPECT_EQ(wire.append(ControlQuBit(), 5), 7);
    EXPECT_EQ(wire.getTopLine(), "       ");
    EXPECT_EQ(wire.getMidLine(), "─────*─");
    EXPECT_EQ(wire.getBotLine(), "       ");
    EXPECT_EQ(wire.getWireLength(), 7);
}

TEST(Wire, AppendToALongerPieceFollowsItsEnd)
{
    ClassWire wire;
    wire.setName(" c :   / ═", 10);
    // The name already reaches column 10, so the box goes there and the wire ends at 12, although
    // append returns 4 + 2.
    EXPECT_EQ(wire.append(MeasureTo(3), 4), 6); // the column asked for, plus the box
    EXPECT_EQ(wire.getMidLine(), " c :   / ═╩═");
    EXPECT_EQ(wire.getBotLine(), "           3");
    EXPECT_EQ(wire.getWireLength(), 12);
}

TEST(Wire, SetNameAndUpdateWireLen)
{
    QuantumWire wire;
    wire.setName("q_0:  |0>─", 10);
    EXPECT_EQ(wire.getWireLength(), 10);
    wire.updateWireLen(12);
    EXPECT_EQ(wire.getTopLine(), "            ");
    EXPECT_EQ(wire.getMidLine(), "q_0:  |0>───");
    EXPECT_EQ(wire.getWireLength(), 12);
}

TEST(Wire, DrawOfAMergedPieceLeavesOutItsBottomRow)
{
    QuantumWire wire;
    wire.append(BoxOnQuWire("H"), 0);
    EXPECT_EQ(wire.draw(), "┌─┐\n┤H├\n└─┘\n");
    wire.setMergedFlag(true);
    EXPECT_EQ(wire.draw(), "┌─┐\n┤H├\n");
    EXPECT_EQ(wire.draw(), "┌─┐\n┤H├\n"); // drawing leaves the rows as they were
}

} // namespace
