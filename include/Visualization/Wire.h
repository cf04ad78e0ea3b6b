#pragma once
// One piece of a wire of a circuit text picture: three text rows that boxes
// are appended to, and a length in columns. A wire is cut into one piece per
// segment of a wrapped picture.
#include <string>

#include "Visualization/DrawBox.h"

namespace Zorvex3 {

class Wire {
public:
    /// An empty piece padded with `fill` ("─" on a qubit, "═" on the classical wire).
    explicit Wire(std::string fill);
    virtual ~Wire() = default;

    /// Puts the label into the middle row and `count` blanks above and below
    /// it; the piece is then `count` columns long.
    virtual void setName(const std::string& label, unsigned long count);
    /// Pads the piece with its fill up to `column`, then appends the box's
    /// rows. A piece already longer is not padded: the box follows its end.
    /// Returns column + the box's length in either case.
    virtual int append(const DrawBox& box, int column);
    virtual int getWireLength() const { return m_len; }
    /// The rows, each followed by "\n"; a merged piece leaves out its bottom
    /// row, which is drawn as part of the next wire's top row.
    virtual std::string draw() const;
    /// Pads the piece with its fill up to `length` columns.
    virtual void updateWireLen(int length);
    virtual void setMergedFlag(bool merged) { m_merged = merged; }
    virtual const std::string& getTopLine() const { return m_top_line; }
    virtual const std::string& getMidLine() const { return m_mid_line; }
    virtual const std::string& getBotLine() const { return m_bot_line; }
    /// Replaces the top row by its merge with the bottom row of the wire above.
    void setTopLine(std::string row) { m_top_line = std::move(row); }

protected:
    void pad_to(int length);

    std::string m_fill;
    std::string m_top_line;
    std::string m_mid_line;
    std::string m_bot_line;
    int m_len = 0;
    bool m_merged = false;
};

class QuantumWire : public Wire {
public:
    QuantumWire();
};

class ClassWire : public Wire {
public:
    ClassWire();
};

} // namespace Zorvex3
