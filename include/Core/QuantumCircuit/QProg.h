#pragma once
// The program: an ordered list of gates, circuits, Kraus-operator nodes,
// measurements and nested programs, held by value. A program is plain, a
// branch program (QIF with else-if and else arms, element i being the arm of
// condition i) or a loop program (QWHILE, its body the first element).
// It caches the qubits and classical bits it uses, refreshed lazily by its
// const queries, so one program is not safe for concurrent use. Every way of
// putting a program into a program refuses, before anything changes, one that
// would make the nest deeper than max_nesting_depth levels (NestingDepth.h).
#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "Core/Noise/Karus.h"
#include "Core/QuantumCircuit/Boxed.h"
#include "Core/QuantumCircuit/CBitConditionExpression.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QIFNode.h"
#include "Core/QuantumCircuit/QMeasure.h"
#include "Core/QuantumCircuit/QuantumGate/QGate.h"
#include "Core/QuantumCircuit/QuantumRegister.h"

namespace Zorvex3 {

class QProg;
struct ChipBackend;

/// Alternatives in this order: 0 gate, 1 circuit, 2 Kraus node, 3 measurement, 4 program.
using ProgElement = std::variant<QGate, QCircuit, Karus, QMeasure, QProg>;

class QProg {
public:
    /// Values of kind().
    static constexpr int BRANCH_PROG = 0;
    static constexpr int WHILE_PROG = 1;
    static constexpr int PLAIN_PROG = 3;

    /// An empty plain program named "QProg_<n>".
    QProg();
    /// An empty plain program whose qubits() start with 0 .. n-1.
    explicit QProg(size_t n);
    /// A plain program holding a copy of the circuit.
    explicit QProg(const QCircuit& circuit);
    /// The program a HalvetIR text describes: `text_or_path` is the text
    /// itself, or with `is_file` the path of a file holding it. Syntax errors
    /// arrive as CompilerParser::CompilerError with line and column, other
    /// failures as std::runtime_error; a text that yields no element fails
    /// with "Constructed a empty QProg object.\n". Defined with the reader.
    QProg(std::string text_or_path, bool is_file);
    QProg(const QProg& other);
    QProg(QProg&& other) noexcept;
    QProg& operator=(const QProg& other);
    QProg& operator=(QProg&& other) noexcept;
    ~QProg();

    // ---- appending: a copy goes to the end ----
    QProg& operator<<(QGate gate);
    QProg& operator<<(QCircuit circuit);
    QProg& operator<<(Karus karus);
    QProg& operator<<(QMeasure measure);
    QProg& operator<<(QProg program);
    QProg& append(ProgElement element);

    // ---- programs from the HalvetIR reader's nodes (defined with the reader) ----
    /// Appends one element per node, in order: gates, measurements and
    /// circuits as they are, branch and loop nodes as nested programs.
    void from_qprog_nodes(std::vector<QProgNode>& nodes);
    /// The same, moving the gates, measurements and circuits out of `nodes`.
    void from_qprog_nodes(std::vector<QProgNode>&& nodes);
    /// A branch program with one arm per arm of the node, in text order.
    static QProg from_qprog_qifnode(std::shared_ptr<QIFNode> node);
    /// A loop program whose body holds the node's body.
    static QProg from_qprog_qwhilenode(std::shared_ptr<QWhileNode> node);

    // ---- branches and loops ----
    /// An empty branch program ready for add_condition_branch.
    static QProg create_branch();
    /// A loop program repeating body while the condition holds.
    static QProg create_while(CBitConditionExpression condition, const QProg& body);
    /// Adds one arm; an arm over a set of bits already used (or a second else
    /// arm) is refused with "Shouldn't use same CBitConditionExpression".
    void add_condition_branch(CBitConditionExpression condition, const QProg& arm);
    std::vector<CBitConditionExpression> branch_exps() const;
    /// Ends the adding of arms.
    void finished_branch();
    /// The loop condition; nullptr unless this is a loop program.
    const CBitConditionExpression* while_condition() const { return m_while_condition ? &*m_while_condition : nullptr; }
    int kind() const { return m_kind; }
    /// True for a branch or loop program and for a program holding one.
    bool is_control_flow() const { return m_control_flow; }

    const std::string& name() const { return m_name; }
    std::int64_t total_time() const { return m_total_time; }
    void set_total_time(std::int64_t total_time) { m_total_time = total_time; }
    /// The stored elements, nothing expanded.
    const std::vector<ProgElement>& elements() const { return m_operations; }

    // ---- caches and queries ----
    void update_qubits_cache() const;
    /// The register's qubits, then the other used qubits in first-use order.
    std::vector<size_t> qubits() const;
    /// Highest qubit used + 1, or the declared count when larger.
    size_t qubits_num() const;
    void update_cbits_cache() const;
    /// Classical bits written by measurements, nested programs included.
    std::vector<size_t> cbits() const;
    /// Highest classical bit + 1; 0 without measurements.
    size_t cbits_num() const;
    /// Of the program's own measurement elements, ascending, each once.
    std::vector<size_t> measure_qubits() const;
    std::vector<size_t> measure_cbits() const;
    std::vector<ProgElement> get_measure_nodes() const;

    // ---- flattening, remapping and analysis ----
    /// Circuits expanded into gates, nested plain programs spliced in; a branch
    /// or loop program returns its elements unchanged.
    std::vector<ProgElement> operations() const;
    std::vector<ProgElement> flatten_operations() const;
    /// A new program with circuits and nested plain programs expanded; branch
    /// and loop programs keep their structure with each arm flattened.
    QProg flatten() const;
    std::vector<QGate> gate_operations(bool only_two_qubit = false) const;
    /// The gates of the program as a new circuit; measurements, Kraus nodes
    /// and control flow are dropped.
    QCircuit to_circuit() const;
    /// Qubits and classical bits that are keys move to their values.
    QProg& remap(std::map<size_t, size_t> qubit_map, std::map<size_t, size_t> cbit_map);
    /// The k-th smallest used qubit moves to new_qubits[k]; the same for cbits.
    QProg& remap(const std::vector<int>& new_qubits, const std::vector<int>& new_cbits);
    QProg& remap(std::initializer_list<int> new_qubits, std::initializer_list<int> new_cbits);
    size_t depth(bool only_two_qubit = false) const;
    std::unordered_map<std::string, int> count_ops(bool only_two_qubit = false) const;
    std::vector<std::vector<QProgOperation>> layers_of_operation(std::map<std::string, int> options) const;
    /// Replaces the program by its fused form: the flattened program with
    /// neighbouring gates merged into fewer, larger gates; measurements, Kraus
    /// nodes and branch or loop programs stay in place (see HCircuitFusion).
    void fusion();

    // ---- n-qubit blocks ----
    /// A new program of block gates: the program's gates (every circuit and
    /// nested program expanded) grouped into blocks on at most n qubits, each
    /// block one "U4" gate (one qubit) or "ORACLE" gate holding the product of
    /// its gates, followed by the program's top-level measurements. Kinds from
    /// BARRIER up are dropped; a gate on more than two qubits is refused, and
    /// so is n below 2.
    QProg collect_nq_blocks(int n) const;
    /// The blocks collect_nq_blocks(n) forms from `gates` (one- and two-qubit
    /// gates of kinds below BARRIER, refused as there otherwise), in the order
    /// it writes them: each block the numbers of its gates in the order they
    /// joined it, which keeps every gate after those it follows.
    static std::vector<std::vector<size_t>> nq_block_members(const std::vector<QGate>& gates, int n);
    /// The gate standing for the product of `gates` (the first acts first),
    /// which act only on `qubits`; sorts `qubits` ascending. Bit j of an
    /// "ORACLE" result's index is the j-th smallest qubit.
    static QGate generate_operation_oracle(std::vector<QGate>& gates, std::vector<size_t>& qubits);
    /// Applies the one- and two-qubit `gates` in order to `state`, 2^k
    /// amplitudes over the k listed qubits; `positions` gives each qubit's bit.
    static void get_circuit_state(std::vector<std::complex<double>>& state, const std::vector<QGate>& gates,
                                  const std::vector<size_t>& qubits, std::unordered_map<int, int>& positions);

    // ---- program text ----
    std::string ir_str(size_t& max_qubit, size_t& max_cbit, unsigned precision) const;
    /// "QINIT", "CREG" and the program's lines, parameters with `precision` decimals.
    std::string halvetir(unsigned precision) const;

    // ---- chip instruction JSON (written with basis translation) ----
    /// A program of RPhi, CZ, ECHO, IDLE and BARRIER gates and measurements
    /// as the chip's instruction JSON: the gates packed into layers as early
    /// as their qubits allow (strict: no layer mixes RPhi and CZ, nor CZ
    /// pairs of different groups), each layer as long as its slowest gate,
    /// then one "Measure" object with the measured qubits and the total time.
    /// Qubits are written plus `offset`. Stores the total time into the
    /// program; on any refusal nothing is stored.
    std::string to_instruction(const ChipBackend& backend, int offset, bool strict);

private:
    friend class HalvetIRWriter;
    friend class HCircuitFusion;
    template <typename Program> friend QGate& gate_node_ref(Program& prog, size_t i);
    using BitImage = std::function<size_t(size_t)>;

    struct Branch {
        std::vector<CBitConditionExpression> m_conditions;
        std::optional<std::unordered_set<size_t>> m_keys;
    };

    void mark_caches_stale();
    /// Levels of the program's nest: 1 while it holds no circuit or program.
    size_t nesting_depth() const { return m_operations.empty() ? 1 : m_nesting; }
    /// The program's depth once the element is appended; a program that
    /// would make the nest too deep is refused. A program is as deep as the
    /// circuits it holds, not one level more: the virtual machine, the drawing
    /// and fusion take a circuit in a program, so every circuit fits one.
    template <typename Element> std::uint16_t depth_with(const Element& element) const
    {
        if constexpr (std::is_same_v<Element, ProgElement>) {
            return std::visit([&](const auto& held) { return depth_with(held); }, element);
        } else {
            size_t depth = nesting_depth();
            if constexpr (std::is_same_v<Element, QProg>)
                depth = std::max(depth, depth_around(element.nesting_depth()));
            else if constexpr (std::is_same_v<Element, QCircuit>)
                depth = std::max(depth, element.nesting_depth());
            return static_cast<std::uint16_t>(depth);
        }
    }
    /// Appends an element that holds no control flow.
    template <typename Element> QProg& append_in_place(Element&& element);
    void collect_gates(std::vector<QGate>& out, bool only_two_qubit) const;
    void append_operations_to(std::vector<ProgElement>& out) const;
    void append_flatten_operations_to(std::vector<ProgElement>& out) const;
    void remap_through(const BitImage& qubit_image, const BitImage& cbit_image);

    /// The qubit cache, boxed; a moved-from program gets a fresh one on first use.
    QuantumRegister& register_part() const;

    // The flags sit together so that a program, and so every program element,
    // stays small.
    mutable Boxed<QuantumRegister> m_register;
    mutable std::vector<size_t> m_cbits;
    std::vector<ProgElement> m_operations;
    std::string m_name;
    std::int64_t m_total_time = 0;
    int m_kind = PLAIN_PROG;
    mutable bool m_cbits_valid = false;
    bool m_control_flow = false;
    /// The depth of the nest since the list was last empty; nesting_depth()
    /// reads it.
    std::uint16_t m_nesting = 1;
    static_assert(max_nesting_depth <= UINT16_MAX, "the depth fits its field");
    Boxed<Branch> m_branch;
    Boxed<CBitConditionExpression> m_while_condition;
};

/// One operation of a layer: one program element (a gate, circuit,
/// measurement or program when layers are formed).
struct QProgOperation {
    ProgElement m_operation;
};

/// The kind of a program element: the index of its alternative in ProgElement.
enum QProgNodeType : int {
    GATE_NODE = 0,
    CIRCUIT_NODE = 1,
    KARUS_NODE = 2,
    MEASURE_NODE = 3,
    PROG_NODE = 4,
};

/// Writes the program's circuit text picture, drawn with the display options
/// of ZorvexOptions::cout_options. Defined with the text drawing.
std::ostream& operator<<(std::ostream& out, const QProg& prog);

} // namespace Zorvex3
