/*
 * Keeps the quantum wires of a drawing aligned, wrapped and joined. The alignment methods pad the
 * last segment of each quantum wire to the longest such segment. They then append a layer, wrap or
 * time-sequence column to every wire at that length. auto_wrap closes the row once the wire from
 * lowest_quantum_wire outgrows m_line_width, then opens a new labelled segment on every quantum
 * and classical wire. mergeLine walks each segment column downward and folds each wire's bottom
 * row into the next wire's top row through merge, which steps through both rows with RowCursor and
 * merge_step.
 */
#include <algorithm>

#include "Visualization/DrawPicture.h"
#include "Visualization/Glyphs.h"

namespace Zorvex3 {

namespace {

/// Continued segments start with this many bytes of the wire's first label.
constexpr size_t SEGMENT_LABEL_BYTES = 9;

// Appends one new WireKind piece to every wire, labelled with up to SEGMENT_LABEL_BYTES leading
// bytes of the middle row of that wire's first piece. Every piece list must be non-empty, because
// front() is dereferenced.
template <typename WireKind> void start_new_segment(DrawPicture::WireMap& wires)
{
    for (auto& [key, pieces] : wires) {
        const auto& first_row = pieces.front()->getMidLine();
        const auto label = first_row.substr(0, std::min(SEGMENT_LABEL_BYTES, first_row.size()));
        auto piece = std::make_shared<WireKind>();
        // The label's byte count is also the new piece's starting length: a 20-byte first row
        // gives a 9-byte label and a piece that starts at length 9.
        piece->setName(label, label.size());
        pieces.push_back(std::move(piece));
    }
}

// ---- the character merge ----

/// Reads a row one character at a time: one byte for ASCII, three bytes for
/// the box-drawing glyphs.
class RowCursor {
public:
    // Holds a reference, so the row must outlive the cursor; merge only builds cursors as
    // temporaries over its own arguments.
    RowCursor(const std::string& row, size_t at) : m_row(row), m_at(at) {}

    char byte() const { return m_row[m_at]; }
    /// The three bytes from here as one number, most significant first; 0
    /// when fewer than three are left.
    unsigned long glyph() const
    {
        if (m_at + 3 > m_row.size())
            return 0;
        return (static_cast<unsigned long>(static_cast<unsigned char>(m_row[m_at])) << 16) |
               (static_cast<unsigned long>(static_cast<unsigned char>(m_row[m_at + 1])) << 8) |
               static_cast<unsigned long>(static_cast<unsigned char>(m_row[m_at + 2]));
    }
    bool is_box_glyph() const { return glyph() >= Glyph::FIRST_BOX_GLYPH && glyph() <= Glyph::LAST_BOX_GLYPH; }
    // substr clamps at the row end, so near the end this returns fewer than three bytes.
    std::string three_bytes() const { return m_row.substr(m_at, 3); }

private:
    const std::string& m_row;
    size_t m_at;
};

/// What one step of the merge writes and how far it moves along each row.
struct MergeStep {
    std::string text;
    // A move of 1 steps over a one-byte character; a move of 3 steps over a glyph or over a
    // three-byte chunk of ASCII.
    size_t upper_advance;
    size_t lower_advance;
};

/// Junctions of two box-drawing glyphs that differ: (upper, lower, result).
struct Junction {
    unsigned long upper;
    unsigned long lower;
    unsigned long result;
};

// merge_step searches this table in order after all its other cases, and the first match wins. Two
// differing glyphs whose pair is not listed merge to '@'.
constexpr Junction JUNCTIONS[] = {
    {Glyph::BOTTOM_LEFT, Glyph::TOP_LEFT, Glyph::RIGHT_EDGE},
    {Glyph::BOTTOM_LEFT, Glyph::TOP_RIGHT, Glyph::CROSS},
    {Glyph::BOTTOM_LEFT, Glyph::HORIZONTAL, Glyph::CONNECT_ABOVE},
    {Glyph::HORIZONTAL, Glyph::TOP_LEFT, Glyph::CONNECT_BELOW},
    {Glyph::HORIZONTAL, Glyph::TOP_RIGHT, Glyph::CONNECT_BELOW},
    {Glyph::VERTICAL, Glyph::CONNECT_ABOVE, Glyph::CONNECT_ABOVE},
    {Glyph::CONNECT_BELOW, Glyph::VERTICAL, Glyph::CONNECT_BELOW},
    {Glyph::MEASURE_LEAVE, Glyph::DOUBLE_VERTICAL, Glyph::MEASURE_LEAVE},
    {Glyph::BOTTOM_RIGHT, Glyph::TOP_RIGHT, Glyph::LEFT_EDGE},
    {Glyph::BOTTOM_RIGHT, Glyph::TOP_LEFT, Glyph::CROSS},
    {Glyph::BOTTOM_RIGHT, Glyph::HORIZONTAL, Glyph::CONNECT_ABOVE},
};

// The advances keep the two rows in step column by column as long as the
// characters pair up; ASCII text inside a box (a name between two wires) is
// copied three bytes at a time, which its trailing blanks allow.
MergeStep merge_step(const RowCursor& upper, const RowCursor& lower)
{
    const char a = upper.byte();
    const char b = lower.byte();
    // A blank upper cell lets the lower one show through. Against a lower box glyph, the upper
    // moves one byte and the lower moves three, so each row moves one column. Against lower ASCII
    // text, three lower bytes are copied and both rows move three.
    if (a == ' ') {
        if (b == ' ' || b == '!')
            return {" ", 1, 1};
        if (lower.is_box_glyph())
            return {lower.three_bytes(), 1, 3};
        return {lower.three_bytes(), 3, 3};
    }
    if (a == ':' && (b == ':' || b == ' '))
        return {":", 1, 1};
    if (a == '!' && b == '!')
        return {"!", 1, 1};
    if (a == '!' && b == ' ')
        return {" ", 1, 1};
    if (a == '>' && b == '>')
        return {">", 1, 1};
    if (a == '>' && b == ' ')
        return {upper.three_bytes(), 3, 3};
    // When the lower cell is blank, the upper character wins. The lower moves only one byte when
    // the upper is a box glyph, because three upper bytes and one blank each fill a single column.
    if (b == ' ')
        return {upper.three_bytes(), 3, upper.is_box_glyph() ? 1u : 3u};
    if (a == '!' && lower.glyph() == Glyph::HORIZONTAL)
        return {ulongToUtf8(Glyph::HORIZONTAL), 1, 3};
    if (upper.three_bytes() == lower.three_bytes())
        return {upper.three_bytes(), 3, 3};
    if (upper.glyph() == Glyph::HORIZONTAL && b == '!')
        return {ulongToUtf8(Glyph::HORIZONTAL), 3, 1};
    // For example, upper BOTTOM_LEFT over lower TOP_LEFT matches the first entry and yields
    // RIGHT_EDGE. A pair not in the table falls through to '@', and both rows move three bytes.
    for (const auto& junction : JUNCTIONS)
        if (upper.glyph() == junction.upper && lower.glyph() == junction.lower)
            return {ulongToUtf8(junction.result), 3, 3};
    return {"@", 3, 3};
}

} // namespace

// ---------------------------------------------------------------- alignment and separators

void DrawPicture::updateTextPicLen()
{
    const int longest = longest_quantum_piece();
    for (auto& [qubit, pieces] : m_quantum_wires)
        pieces.back()->updateWireLen(longest);
    m_text_len = longest;
}

void DrawPicture::append_layer_line()
{
    const int longest = longest_quantum_piece();
    for (auto& [qubit, pieces] : m_quantum_wires)
        pieces.back()->append(LayerLine(), longest);
}

void DrawPicture::append_wrap_line()
{
    const int longest = longest_quantum_piece();
    for (auto& [qubit, pieces] : m_quantum_wires)
        pieces.back()->append(WrapLine(), longest);
}

// A width of 0 turns wrapping off. Otherwise the row wraps only when the lowest wire is longer
// than the width: width 80 wraps at length 95 but not at 80. A negative length never wraps.
void DrawPicture::auto_wrap()
{
    if (m_line_width == 0)
        return;
    const int length = lowest_quantum_wire().back()->getWireLength();
    if (length < 0 || m_line_width >= static_cast<unsigned int>(length))
        return;
    append_wrap_line();
    // Both wire maps gain a segment, so every wire keeps the segment count that mergeLine reads
    // with at(k).
    start_new_segment<QuantumWire>(m_quantum_wires);
    start_new_segment<ClassWire>(m_class_wires);
}

// For m_time_sequence 12, the value is "12" with width 2; the middle is ':' plus one horizontal
// glyph, and the bottom is ": ". Only the first quantum wire in map order carries these strings;
// the others get a one-column ':' column.
void DrawPicture::append_time_sequence_line()
{
    if (m_quantum_wires.empty())
        return;
    const auto value = std::to_string(m_time_sequence);
    const int width = static_cast<int>(value.size());
    std::string middle = ":";
    for (int i = 1; i < width; ++i)
        middle += ulongToUtf8(Glyph::HORIZONTAL);
    // to_string always yields at least one digit, so size() - 1 cannot wrap around.
    const std::string bottom = ":" + std::string(value.size() - 1, ' ');

    const int longest = longest_quantum_piece();
    auto wire = m_quantum_wires.begin();
    wire->second.back()->append(TimeSequenceLine(value, middle, bottom, width), longest);
    for (++wire; wire != m_quantum_wires.end(); ++wire)
        wire->second.back()->append(TimeSequenceLine(":", ":", ":", 1), longest);
}

// ---------------------------------------------------------------- merging rows

void DrawPicture::mergeLine()
{
    // The segment count comes from the lowest wire. Every quantum wire, and the classical wire at
    // key 0 placed below them, needs that many pieces, or at() throws.
    const size_t segments = lowest_quantum_wire().size();
    for (size_t k = 0; k < segments; ++k) {
        std::vector<Wire*> column;
        for (const auto& [qubit, pieces] : m_quantum_wires)
            column.push_back(pieces.at(k).get());
        column.push_back(m_class_wires.at(0).at(k).get());
        // Adjacent pairs are handled top down. The merged text replaces the lower piece's top row
        // and the upper piece is flagged, so Wire::draw leaves out its bottom row and prints the
        // boundary only once.
        for (size_t i = 0; i + 1 < column.size(); ++i) {
            std::string lower_top = column[i + 1]->getTopLine();
            merge(column[i]->getBotLine(), lower_top);
            column[i + 1]->setTopLine(std::move(lower_top));
            column[i]->setMergedFlag(true);
        }
    }
}

// Merges upper into lower in place. An empty upper leaves lower unchanged, and an empty lower
// becomes a copy of upper.
void DrawPicture::merge(const std::string& upper, std::string& lower)
{
    if (upper.empty())
        return;
    if (lower.empty()) {
        lower = upper;
        return;
    }
    std::string result;
    result.reserve(std::max(upper.size(), lower.size()));
    size_t i = 0;
    size_t j = 0;
    while (i < upper.size() && j < lower.size()) {
        const auto step = merge_step(RowCursor(upper, i), RowCursor(lower, j));
        result += step.text;
        i += step.upper_advance;
        j += step.lower_advance;
    }
    // Whatever is left of the longer row is copied unchanged: the rest of lower if upper ran out
    // first, otherwise the rest of upper.
    if (i >= upper.size()) {
        if (j < lower.size())
            result.append(lower, j, std::string::npos);
    } else {
        result.append(upper, i, std::string::npos);
    }
    lower = std::move(result);
}

} // namespace Zorvex3
