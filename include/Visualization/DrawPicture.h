#pragma once
// The circuit text picture of one program or circuit: one wire per qubit
// (three text rows each), one classical wire, gate boxes drawn layer by layer
// and wrapped at a line width.
//
// Calling order: a constructor, optionally the setters, then init(),
// draw_by_layer() and present(), each once.
//
// Picture format (UTF-8): "\n", then per segment the top and middle row of
// every quantum wire in ascending qubit order, the classical wire's three
// rows, each row followed by "\n", and one more "\n". A quantum wire's bottom
// row is merged into the top row of the wire below it. Every layer ends with
// one blank column; a wrapped segment ends with a ">" column.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QProg.h"
#include "Visualization/DrawBox.h"
#include "Visualization/Wire.h"

namespace Zorvex3 {

class AbstractDraw {
public:
    virtual ~AbstractDraw() = default;
    virtual void init(const std::vector<size_t>& qubits, const std::vector<size_t>& cbits) = 0;
    virtual void draw_by_layer() = 0;
    virtual std::string present(const std::string& file_name) = 0;
};

class DrawPicture : public AbstractDraw {
public:
    /// Key: qubit number (0 for the classical wire); value: the wire's pieces,
    /// one per segment, the last one being drawn on.
    using WireMap = std::map<int, std::vector<std::shared_ptr<Wire>>>;
    using Layers = std::vector<std::vector<QProgOperation>>;

    /// Draws a copy of the program, in the layers the circuit model makes of it
    /// with `layer_options`. A line width of 0 never wraps.
    DrawPicture(const QProg& prog, std::map<std::string, int> layer_options, unsigned int line_width);
    /// Draws a copy of the circuit; its layers are split further so that no
    /// gate of a layer reaches into the qubit span of one before it.
    DrawPicture(const QCircuit& circuit, std::map<std::string, int> layer_options, unsigned int line_width);

    /// Shows gate parameters and ".dag" in the boxes (off on construction).
    void set_param_show(bool show) { m_param_show = show; }
    bool param_show() const { return m_param_show; }
    void set_draw_encoding(std::string encoding) { m_draw_encoding = std::move(encoding); }
    /// The value append_time_sequence_line prints.
    void set_time_sequence(int value) { m_time_sequence = value; }

    /// Makes one labelled wire per qubit (a repeated number makes one wire;
    /// wires are ordered by number) and the classical wire. The classical-bit
    /// list is not read: the classical wire carries every measurement.
    void init(const std::vector<size_t>& qubits, const std::vector<size_t>& cbits) override;
    /// Draws every layer, cutting segments at the line width, then merges the rows.
    void draw_by_layer() override;
    /// The picture; a non-empty file name also appends it to the process-wide
    /// picture file (the first name given in the process decides the file).
    std::string present(const std::string& file_name) override;

    const Layers& layers() const { return m_layers; }
    const WireMap& quantum_wires() const { return m_quantum_wires; }
    const WireMap& class_wires() const { return m_class_wires; }

    // ---- layers and labels ----
    /// Splits every layer into sub-layers of gates and circuits none of whose
    /// qubits lies within the qubit span of one taken before it; other kinds of
    /// operation are dropped.
    void again_layer();
    /// Appends "(p0, p1, ...)" with "precision" decimals and ".dag" to the
    /// label of a gate operation; "CPHASE" and "OracularGate" are renamed.
    void append_gate_param(std::string& label, const QProgOperation& operation);
    /// Whether a qubit of the list lies within one of the [lowest, highest] spans.
    static bool has_overlap(const std::vector<size_t>& qubits, const std::vector<std::vector<size_t>>& spans);
    /// Sorts both lists; returns the elements of `a` that `b` lacks (multiset difference).
    static std::vector<size_t> get_qvec_difference(std::vector<size_t>& a, std::vector<size_t>& b);
    static bool is_qubit_in_vec(int qubit, const std::vector<size_t>& qubits);

    // ---- gate shapes ----
    // Every qubit a shape draws on must have a wire: a missing one, or a shape
    // without qubits, throws std::out_of_range before anything is drawn.
    /// A box on the first target, control marks on the controls.
    void append_single_gate(std::string label, const std::vector<size_t>& targets, const std::vector<size_t>& controls);
    /// A box on `box_qubit`, control marks on the other targets and the controls.
    void append_ctrl_gate(std::string label, int box_qubit, const std::vector<size_t>& targets,
                          const std::vector<size_t>& controls);
    /// A tall box over the span of the two qubits, named between them.
    void append_double_gate(std::string label, const std::vector<size_t>& qubits);
    /// A tall box over the span of the qubits, named in its middle.
    void append_oracle_gate(std::string label, const std::vector<size_t>& qubits);
    /// Swap marks on the first and last target, control marks on the controls.
    void append_swap_gate(std::string label, const std::vector<size_t>& targets, const std::vector<size_t>& controls);
    /// A "!" column on the targets, blank columns on the wires between.
    void append_barrier_gate(std::string label, const std::vector<size_t>& targets,
                             const std::vector<size_t>& controls);
    /// The measurement box, its double line down through every lower wire and
    /// the classical bit's number on the classical wire.
    void appendMeasure(const QMeasure& measure);
    /// A control line crossing every wire with start <= key < end.
    void append_ctrl_line(int start, int end, int column);
    /// A blank column on every wire with start <= key < end.
    void append_barrier_line(int start, int end, int column);
    /// Connects the box of `qubit` to its neighbours in the ascending list.
    static void set_connect_direction(const int& qubit, const std::vector<int>& sorted_qubits, DrawBox& box);
    /// The longest last piece among the wires of [first, end), or -1 for none.
    int getMaxQuWireLength(WireMap::const_iterator first, WireMap::const_iterator end) const;

    // ---- merging and wrapping ----
    /// Pads every quantum wire to the longest one.
    void updateTextPicLen();
    /// The blank column that ends a layer, on every quantum wire.
    void append_layer_line();
    /// The ">" column that closes a segment, on every quantum wire.
    void append_wrap_line();
    /// Starts a new segment when the picture has grown past the line width.
    void auto_wrap();
    /// A column of time-sequence marks after the longest quantum wire.
    void append_time_sequence_line();
    /// Merges each wire's bottom row into the top row of the wire below.
    void mergeLine();
    /// Replaces `lower` by the character-wise merge of the upper row over it:
    /// blanks give way, crossing box lines become junctions, "@" where two
    /// characters do not pair up.
    static void merge(const std::string& upper, std::string& lower);

private:
    Wire& quantum_piece(int qubit) const;
    Wire& class_piece() const;
    const std::vector<std::shared_ptr<Wire>>& lowest_quantum_wire() const;
    /// The start column of a shape over [lowest, highest]: the longest last
    /// piece of the wires in that range.
    int start_column(int lowest, int highest) const;
    int longest_quantum_piece() const;
    /// Refuses a shape without qubits or on a qubit without a wire.
    void require_wires(const std::vector<int>& qubits, const char* shape) const;
    /// Connects the box to its neighbours in the list and appends it to the qubit's wire.
    void append_connected(DrawBox&& box, int qubit, const std::vector<int>& sorted_qubits, int column);
    void append_tall_box(const std::string& label, const std::vector<size_t>& qubits, bool oracle);

    QProg m_prog;
    std::map<std::string, int> m_layer_options;
    unsigned int m_line_width;
    WireMap m_quantum_wires;
    WireMap m_class_wires;
    int m_text_len = 0;
    int m_time_sequence = 0;
    std::vector<size_t> m_qubits;
    Layers m_layers;
    bool m_param_show = false;
    std::string m_draw_encoding = "gbk";
};

} // namespace Zorvex3
