/*
 * Places gate shapes onto the current pieces of the quantum wires. Each method first checks that
 * every needed wire exists. It starts the shape at the longest current piece among all wires in
 * the gate's qubit range, so it lands to the right of anything already drawn there. It then
 * appends a box or mark to each gate wire and fills the wires between with vertical connector
 * pieces. set_connect_direction tells each piece whether its vertical line runs up, down or both.
 * A measurement reaches from its qubit down across every lower wire to the classical wire.
 */
#include <algorithm>
#include <stdexcept>

#include "Visualization/DrawPicture.h"

namespace Zorvex3 {

namespace {

std::vector<int> as_ints(const std::vector<size_t>& qubits)
{
    return std::vector<int>(qubits.begin(), qubits.end());
}

std::vector<int> sorted_ints(std::vector<int> qubits)
{
    std::sort(qubits.begin(), qubits.end());
    return qubits;
}

/// The gate's qubits, then the others, as one ascending list.
std::vector<int> sorted_union(const std::vector<int>& first, const std::vector<size_t>& others)
{
    auto qubits = first;
    qubits.insert(qubits.end(), others.begin(), others.end());
    return sorted_ints(std::move(qubits));
}

/// The place of `qubit` in the gate's own qubit list, or " " for a wire the
/// box only passes over.
std::string position_label(int qubit, const std::vector<int>& gate_qubits)
{
    // The number is the index in the gate's own, unsorted list: a gate on {5,2} labels wire 5 "0"
    // and wire 2 "1".
    const auto found = std::find(gate_qubits.begin(), gate_qubits.end(), qubit);
    if (found == gate_qubits.end())
        return " ";
    return std::to_string(found - gate_qubits.begin());
}

} // namespace

// ---------------------------------------------------------------- placement

int DrawPicture::getMaxQuWireLength(WireMap::const_iterator first, WireMap::const_iterator end) const
{
    // Returns -1 for an empty range.
    int longest = -1;
    for (auto wire = first; wire != end; ++wire)
        longest = std::max(longest, wire->second.back()->getWireLength());
    return longest;
}

int DrawPicture::start_column(int lowest, int highest) const
{
    // Covers every wire key from lowest to highest, including wires the gate does not use. A gate
    // on 0 and 3 starts after wire 1's content if that wire is the longest.
    return getMaxQuWireLength(m_quantum_wires.lower_bound(lowest), m_quantum_wires.upper_bound(highest));
}

void DrawPicture::require_wires(const std::vector<int>& qubits, const char* shape) const
{
    // Rejecting empty lists here gives the callers' later front(), back() and minmax_element calls
    // an element to work on.
    if (qubits.empty())
        throw std::out_of_range(std::string("A ") + shape + " without qubits cannot be drawn.");
    for (const int qubit : qubits)
        if (m_quantum_wires.count(qubit) == 0)
            throw std::out_of_range(std::string("A ") + shape + " on qubit " + std::to_string(qubit) +
                                    " cannot be drawn: the picture has no wire for it.");
}

void DrawPicture::set_connect_direction(const int& qubit, const std::vector<int>& sorted_qubits, DrawBox& box)
{
    // A one-wire shape gets no vertical line. The top wire connects downward, the bottom one
    // upward and any wire between connects both ways.
    if (sorted_qubits.size() <= 1)
        return;
    if (qubit == sorted_qubits.front()) {
        box.set_bot_connected();
    } else if (qubit == sorted_qubits.back()) {
        box.set_top_connected();
    } else {
        box.set_bot_connected();
        box.set_top_connected();
    }
}

void DrawPicture::append_ctrl_line(int start, int end, int column)
{
    // Fills keys in [start, end). Callers pass the previous qubit plus one and the current one, so
    // for qubits {1,4} wires 2 and 3 get a connector.
    for (auto wire = m_quantum_wires.lower_bound(start); wire != m_quantum_wires.end() && wire->first < end; ++wire)
        wire->second.back()->append(ControlLine(), column);
}

void DrawPicture::append_barrier_line(int start, int end, int column)
{
    for (auto wire = m_quantum_wires.lower_bound(start); wire != m_quantum_wires.end() && wire->first < end; ++wire)
        wire->second.back()->append(BarrierBridgeLine(), column);
}

// ---------------------------------------------------------------- one-wire boxes with marks

void DrawPicture::append_connected(DrawBox&& box, int qubit, const std::vector<int>& sorted_qubits, int column)
{
    set_connect_direction(qubit, sorted_qubits, box);
    quantum_piece(qubit).append(box, column);
}

void DrawPicture::append_single_gate(std::string label, const std::vector<size_t>& targets,
                                     const std::vector<size_t>& controls)
{
    // Further targets are not drawn.
    const std::vector<int> target(targets.begin(), targets.begin() + std::min<size_t>(targets.size(), 1));
    require_wires(target, "gate");
    const auto qubits = sorted_union(target, controls);
    require_wires(qubits, "gate");

    const bool barrier = label == "BARRIER";
    const int column = start_column(qubits.front(), qubits.back());
    // Integer half of the box length, so marks and connectors sit under the box's middle: a 5-wide
    // box at column 10 gives 12.
    const int centre = column + BoxOnQuWire(label).getLen() / 2;
    for (size_t i = 0; i < qubits.size(); ++i) {
        const int qubit = qubits[i];
        if (barrier)
            append_connected(BarrierLine(), qubit, qubits, centre);
        else if (qubit == target.front())
            append_connected(BoxOnQuWire(label), qubit, qubits, column);
        else
            append_connected(ControlQuBit(), qubit, qubits, centre);
        // Connectors fill only the wires strictly between consecutive gate qubits; the gate wires
        // themselves carry the marks drawn above.
        if (i > 0 && barrier)
            append_barrier_line(qubits[i - 1] + 1, qubit, centre);
        else if (i > 0)
            append_ctrl_line(qubits[i - 1] + 1, qubit, centre);
    }
}

void DrawPicture::append_ctrl_gate(std::string label, int box_qubit, const std::vector<size_t>& targets,
                                   const std::vector<size_t>& controls)
{
    // Box wire, marked targets and controls are merged into one ascending list, so the loop draws
    // from top to bottom.
    const auto qubits = sorted_union(sorted_union({box_qubit}, targets), controls);
    require_wires(qubits, "controlled gate");

    const int column = start_column(qubits.front(), qubits.back());
    const int centre = column + BoxOnQuWire(label).getLen() / 2;
    for (size_t i = 0; i < qubits.size(); ++i) {
        const int qubit = qubits[i];
        if (qubit == box_qubit)
            append_connected(BoxOnQuWire(label), qubit, qubits, column);
        else
            append_connected(ControlQuBit(), qubit, qubits, centre);
        if (i > 0)
            append_ctrl_line(qubits[i - 1] + 1, qubit, centre);
    }
}

void DrawPicture::append_swap_gate(std::string /*label*/, const std::vector<size_t>& targets,
                                   const std::vector<size_t>& controls)
{
    require_wires(as_ints(targets), "swap gate");
    // Only the first and last targets are swapped; the whole target list is still checked for
    // wires.
    const int first = static_cast<int>(targets.front());
    const int last = static_cast<int>(targets.back());
    const auto qubits = sorted_union({first, last}, controls);
    require_wires(qubits, "swap gate");

    // The upper of the two swapped wires gets the mark with the line below it.
    const int column = start_column(qubits.front(), qubits.back());
    bool upper_mark_drawn = false;
    for (size_t i = 0; i < qubits.size(); ++i) {
        const int qubit = qubits[i];
        // Ascending order decides the marks, not target order: targets {4,1} give SwapFrom on wire
        // 1 and SwapTo on wire 4. Controls here sit at the start column, since there is no box to
        // centre on.
        const bool swapped = qubit == first || qubit == last;
        if (swapped && !upper_mark_drawn)
            append_connected(SwapFrom(), qubit, qubits, column);
        else if (swapped)
            append_connected(SwapTo(), qubit, qubits, column);
        else
            append_connected(ControlQuBit(), qubit, qubits, column);
        upper_mark_drawn = upper_mark_drawn || swapped;
        if (i > 0)
            append_ctrl_line(qubits[i - 1] + 1, qubit, column);
    }
}

void DrawPicture::append_barrier_gate(std::string label, const std::vector<size_t>& targets,
                                      const std::vector<size_t>& /*controls*/)
{
    // The controls argument is ignored; only the targets get barrier lines.
    const auto qubits = sorted_ints(as_ints(targets));
    require_wires(qubits, "barrier");

    // The label only sets the offset: the barrier sits at half the width its name would take as a
    // box.
    const int column = start_column(qubits.front(), qubits.back()) + BoxOnQuWire(label).getLen() / 2;
    for (size_t i = 0; i < qubits.size(); ++i) {
        append_connected(BarrierLine(), qubits[i], qubits, column);
        if (i > 0)
            append_barrier_line(qubits[i - 1] + 1, qubits[i], column);
    }
}

// ---------------------------------------------------------------- tall boxes

void DrawPicture::append_double_gate(std::string label, const std::vector<size_t>& qubits)
{
    append_tall_box(label, qubits, false);
}

void DrawPicture::append_oracle_gate(std::string label, const std::vector<size_t>& qubits)
{
    append_tall_box(label, qubits, true);
}

// A two-qubit box puts its name between its two wires (a two-wire span) or
// into the middle of its span; an oracle box ends with a plain lower edge and
// its middle wire keeps its own position label.
void DrawPicture::append_tall_box(const std::string& label, const std::vector<size_t>& qubits, bool oracle)
{
    const auto gate_qubits = as_ints(qubits);
    require_wires(gate_qubits, oracle ? "box over several qubits" : "two-qubit box");
    const auto [lowest, highest] = std::minmax_element(gate_qubits.begin(), gate_qubits.end());

    std::vector<int> span;
    // The span holds every wire key between the lowest and highest gate qubit. Wires the gate does
    // not use get a piece with a " " label, so the box is drawn unbroken.
    for (auto wire = m_quantum_wires.lower_bound(*lowest); wire != m_quantum_wires.upper_bound(*highest); ++wire)
        span.push_back(wire->first);
    const size_t count = span.size();
    // Picks the lower of the two middle wires when the count is even: 3 wires give index 1 and 4
    // wires give index 2.
    const int middle = span[count / 2];
    // Positions of more than one digit widen every piece of the box alike.
    const int position_width = static_cast<int>(std::to_string(gate_qubits.size() - 1).size());
    const int column = start_column(*lowest, *highest);

    for (const int key : span) {
        const auto position = position_label(key, gate_qubits);
        std::unique_ptr<DrawBox> piece;
        // Order matters. With two wires the middle is also the last, so the last-wire test must
        // come before the middle test. A one-wire span gets only the top piece.
        if (key == span.front())
            piece = std::make_unique<BoxMoreTopWire>(label, position, position_width);
        else if (key == span.back() && count == 2 && !oracle)
            piece = std::make_unique<BoxMoreBotWire>(label, position, position_width);
        else if (key == span.back())
            piece = std::make_unique<BoxMoreOraBotWire>(label, position, position_width);
        else if (key == middle && count % 2 == 1)
            piece = std::make_unique<BoxMoreMidWire>(label, oracle ? position : " ", position_width);
        else if (key == middle)
            piece = std::make_unique<BoxMoreMidTWire>(label, oracle ? position : " ", position_width);
        else
            piece = std::make_unique<BoxMoreMidBWire>(label, position, position_width);
        quantum_piece(key).append(*piece, column);
    }
}

// ---------------------------------------------------------------- measurements

void DrawPicture::appendMeasure(const QMeasure& measure)
{
    const int qubit = static_cast<int>(measure.get_qubit());
    require_wires({qubit}, "measurement");
    Wire& classical = class_piece();

    const auto from_qubit = m_quantum_wires.find(qubit);
    // Scans the measured wire and every wire below it, since the double line crosses all of them
    // to reach the classical wire.
    const int column = getMaxQuWireLength(from_qubit, m_quantum_wires.end());
    // The double line leaves the box at its "╥", two columns in.
    const int line_column = column + 2;
    // require_wires above ensures find succeeded, so the iterator can be used here.
    from_qubit->second.back()->append(MeasureFrom(), column);
    classical.append(MeasureTo(measure.get_cbit().m_index), line_column);
    // Wires with higher keys than the measured qubit each get a crossing segment at the line's
    // column.
    for (auto wire = std::next(from_qubit); wire != m_quantum_wires.end(); ++wire)
        wire->second.back()->append(MeasureLine(), line_column);
}

} // namespace Zorvex3
