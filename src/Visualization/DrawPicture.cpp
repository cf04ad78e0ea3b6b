/*
 * Holds the text picture of one program or circuit. The constructors store its layered operations;
 * the circuit path re-splits them with again_layer. init must run before any drawing: it makes one
 * wire per distinct qubit and one classical wire at key 0. Each wire is a list of pieces, one per
 * wrapped segment, and drawing always appends to the last piece. present then joins the pieces
 * segment by segment.
 */
#include "Visualization/DrawPicture.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "Visualization/Glyphs.h"
#include "Visualization/WriteQCircuitTextFile.h"

namespace Zorvex3 {

namespace {

/// Wire labels are padded to this many characters before the wire starts.
constexpr size_t LABEL_FIELD = 6;

std::string padded_label(std::string text)
{
    // Shorter labels are padded with spaces and longer ones kept whole: "q_12:" becomes "q_12: "
    // and "q_1000:" stays seven characters.
    if (text.size() < LABEL_FIELD)
        text.append(LABEL_FIELD - text.size(), ' ');
    return text;
}

/// "q_0:  |0>─": the label ends with one fill character of three bytes, so
/// the label is two columns narrower than it is long in bytes.
template <typename WireKind> std::shared_ptr<Wire> labelled_wire(const std::string& label)
{
    auto wire = std::make_shared<WireKind>();
    wire->setName(label, label.size() - 2);
    return wire;
}

} // namespace

DrawPicture::DrawPicture(const QProg& prog, std::map<std::string, int> layer_options, unsigned int line_width)
    : m_prog(prog), m_layer_options(std::move(layer_options)), m_line_width(line_width)
{
    // The program's layers are used as returned, without again_layer.
    m_layers = prog.layers_of_operation(m_layer_options);
}

DrawPicture::DrawPicture(const QCircuit& circuit, std::map<std::string, int> layer_options, unsigned int line_width)
    : m_prog(), m_layer_options(std::move(layer_options)), m_line_width(line_width)
{
    // Wrapping the circuit in m_prog lets init take the qubit list from m_prog for both
    // constructors.
    m_prog << circuit;
    m_layers = circuit.layers_of_operation(m_layer_options);
    again_layer();
}

void DrawPicture::init(const std::vector<size_t>& qubits, const std::vector<size_t>& /*cbits*/)
{
    for (const auto qubit : qubits) {
        const int key = static_cast<int>(qubit);
        // Duplicates are skipped, so a qubit listed twice gets one wire and init adds no second
        // wire for it when run again.
        if (m_quantum_wires.count(key) != 0)
            continue;
        const auto label = padded_label("q_" + std::to_string(qubit) + ":") + "|0>" + ulongToUtf8(Glyph::HORIZONTAL);
        m_quantum_wires[key] = {labelled_wire<QuantumWire>(label)};
    }
    const auto class_label = padded_label(" c :") + " / " + ulongToUtf8(Glyph::DOUBLE_HORIZONTAL);
    // The cbits argument is ignored: there is one classical wire, at key 0, and each init replaces
    // it.
    m_class_wires[0] = {labelled_wire<ClassWire>(class_label)};

    // Taken from the lowest-numbered qubit's wire, before anything is drawn on it.
    if (!m_quantum_wires.empty())
        m_text_len = m_quantum_wires.begin()->second.front()->getWireLength();
    m_qubits = m_prog.qubits();
}

std::string DrawPicture::present(const std::string& file_name)
{
    std::string picture = "\n";
    // The segment count comes from the lowest wire; pieces.at(k) throws out_of_range if any other
    // wire has fewer pieces.
    const size_t segments = lowest_quantum_wire().size();
    for (size_t k = 0; k < segments; ++k) {
        // Quantum wires come out in ascending qubit order, then the classical wire, then a blank
        // line between segments.
        for (const auto& [qubit, pieces] : m_quantum_wires)
            picture += pieces.at(k)->draw();
        picture += m_class_wires.at(0).at(k)->draw();
        picture += "\n";
    }
    // An empty file name only returns the text.
    if (!file_name.empty())
        WriteQCircuitTextFile::getInstance(file_name).write(picture);
    return picture;
}

// ---------------------------------------------------------------- wire access

const std::vector<std::shared_ptr<Wire>>& DrawPicture::lowest_quantum_wire() const
{
    if (m_quantum_wires.empty())
        throw std::out_of_range("The picture has no quantum wire: init needs at least one qubit.");
    return m_quantum_wires.begin()->second;
}

Wire& DrawPicture::quantum_piece(int qubit) const
{
    const auto found = m_quantum_wires.find(qubit);
    if (found == m_quantum_wires.end())
        throw std::out_of_range("The picture has no wire for qubit " + std::to_string(qubit) + ".");
    // The last piece is the current segment, where every new shape is drawn.
    return *found->second.back();
}

Wire& DrawPicture::class_piece() const
{
    const auto found = m_class_wires.find(0);
    if (found == m_class_wires.end())
        throw std::out_of_range("The picture has no classical wire: init has not run.");
    return *found->second.back();
}

int DrawPicture::longest_quantum_piece() const
{
    int longest = 0;
    for (const auto& [qubit, pieces] : m_quantum_wires)
        longest = std::max(longest, pieces.back()->getWireLength());
    return longest;
}

} // namespace Zorvex3
