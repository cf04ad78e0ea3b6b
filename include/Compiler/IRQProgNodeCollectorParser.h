#pragma once
// The statement parser of the HalvetIR reader. A text is a sequence of
// statements up to the end of the input; statements have no terminator, so
// their tokens alone delimit them. Each statement method starts at the
// statement's first token, reads it with its expressions evaluated at once,
// hands the result to the program builder and leaves the token after the
// statement current. Block statements read their bodies through the same
// dispatch, so blocks nest, up to the reader's nesting bound.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Compiler/BuildQProg.h"
#include "Compiler/CustomHalvetIRGate.h"
#include "Compiler/Parser.h"

namespace CompilerHalvetIR {

class IRQProgNodeCollectorParser : public CompilerParser::Parser {
public:
    using Kind = CompilerParser::Token::Kind;
    /// Takes program-level nodes, in text order, out of the list it is given.
    using ProgramNodeReceiver = std::function<void(std::vector<Zorvex3::QProgNode>& nodes)>;

    IRQProgNodeCollectorParser(std::shared_ptr<const KindTexts> kind_texts, std::shared_ptr<DebugCallTree> call_tree);
    ~IRQProgNodeCollectorParser() override;

    ZorvexCompiler::QProgNodeCollector& node_collector() { return m_node_collector; }

    // ---- statement loop, dispatch and declarations ----
    /// Reads the whole text into the builder; one empty pointer per
    /// top-level statement.
    StatementList parseProgram() override;
    /// The same without the list: the count of top-level statements. With a
    /// receiver, the program level is handed to it whenever it holds a batch
    /// of nodes that nothing refers to any more, and at the end: a long text
    /// then never holds its program twice.
    size_t read_program(const ProgramNodeReceiver& receiver = nullptr);
    /// Reads one statement, or nothing at a token that closes a statement
    /// list; always an empty pointer.
    std::shared_ptr<CompilerParser::Statement> parseStatement() override;
    /// Included files are not read: the statement is refused.
    void parseInclude() override;
    /// A QINIT or CREG declaration at the current token; false, with nothing
    /// read, at any other.
    bool parse_declaration(bool);
    bool parse_qinit_declaration();
    bool parse_cinit_declaration();

    // ---- gate statements ----
    static bool is_single_gate_without_parameter(Kind kind);
    static bool is_single_gate_with_one_parameter(Kind kind);
    static bool is_single_gate_with_two_parameter(Kind kind);
    static bool is_single_gate_with_three_parameter(Kind kind);
    static bool is_single_gate_with_four_parameter(Kind kind);
    static bool is_double_gate_without_parameter(Kind kind);
    static bool is_double_gate_with_one_parameter(Kind kind);
    static bool is_double_gate_with_four_parameter(Kind kind);
    static bool is_triple_gate_without_parameter(Kind kind);
    /// The keywords a user-defined gate's body may use.
    static bool is_gate_built_in(Kind kind);
    static bool is_StandardGateType(Kind kind);

    /// "[" expression "]": the expression's unsigned value.
    size_t parse_index();
    /// "q" followed by an index.
    size_t parse_qbit_index();
    /// One expression's floating-point value; a value that is not a finite
    /// number is refused.
    double parse_param();
    /// Names separated by ","; a "," followed by "(" ends the list and leaves
    /// the "(" current.
    std::shared_ptr<CompilerParser::IdentifierList> parse_identifier_list();

    bool parse_single_gate_without_parameter();
    bool parse_single_gate_with_one_parameter();
    bool parse_single_gate_with_two_parameter();
    bool parse_single_gate_with_three_parameter();
    bool parse_single_gate_with_four_parameter();
    bool parse_double_gate_without_parameter();
    bool parse_double_gate_with_one_parameter();
    bool parse_double_gate_with_four_parameter();
    bool parse_triple_gate_without_parameter();
    /// Reads one gate statement when the current token starts one; otherwise
    /// false, with nothing read.
    bool try_parse_quantum_gate_declaration();

    // ---- measurement, reset, barrier and assignment ----
    bool parse_measure_statement();
    bool parse_reset_statement();
    bool parse_barrier_statement();
    bool parse_assign_statement();
    /// The classical bits of a QIF, QELSEIF or QWHILE condition, in the order
    /// written: "c" items separated by ","; a bare "c" first gives no bit.
    std::vector<size_t> parse_condition_expression();

    // ---- blocks ----
    bool parse_dagger_statement();
    bool parse_control_statement();
    bool parse_qif_statement();
    bool parse_qwhile_statement();
    /// The control qubits of CONTROL: "q[i]" items or bare expressions.
    std::vector<size_t> parse_controlbit_list();
    /// A block statement at the current token; not on the reading road.
    bool try_parse_block_statement();
    /// Moves the nodes appended to the current block since it held `before`
    /// nodes into the arm's or the loop's body.
    void parse_branch_operations(Zorvex3::QIFNode& arm, size_t before);
    void parse_branch_operations(Zorvex3::QWhileNode& loop, size_t before);

    // ---- user-defined gates ----
    /// Reads a QGATE block into the working definition; the dispatch
    /// registers it.
    bool parse_custom_gate_definition();
    /// Reads one body operation of the working definition.
    bool parse_custom_gate_operations();
    /// The parameter texts of a body operation, from just after its "(" up to
    /// the first ")", which stays current; their tokens go to `tokens` when
    /// given.
    std::shared_ptr<CompilerParser::IdentifierList>
    parse_identifier_list_of_gate_params(std::vector<std::vector<CompilerParser::Token>>* tokens = nullptr);
    /// Reads a call of a registered gate and expands it into built-in gates.
    bool parse_custom_gate_call_statement();
    /// Expands a user-defined operation met while another gate is expanded.
    void parse_custom_gate_call_nesting(const std::string& name, const std::vector<size_t>& qubits,
                                        const std::vector<double>& params);
    const std::map<std::string, CompilerParser::CustomHalvetIRGate>& custom_gates() const { return m_custom_gates; }

    // ---- the tree-building front end ----
    // A second grammar over the same token stream that builds statement trees
    // for a visitor. It is reached only through the parser interface: the
    // reading road never calls it, and no HalvetIR text makes its keyword
    // kinds. Each operation reads from the current token and leaves the one
    // after what it read current.
    std::shared_ptr<CompilerParser::GateCallStatement> parseGateCallStatement() override;
    std::shared_ptr<CompilerParser::GateModifier> parseGateModifier() override;
    std::shared_ptr<CompilerParser::GateOperand> parseGateOperand() override;
    std::shared_ptr<CompilerParser::GateDeclaration> parseGateDefinition() override;
    std::shared_ptr<CompilerParser::GateDeclaration> parseOpaqueGateDefinition() override;
    /// One or more names separated by ","; no trailing ",".
    std::shared_ptr<CompilerParser::IdentifierList> parseIdentifierList() override;
    std::shared_ptr<CompilerParser::AssignmentStatement> parseMeasureStatement() override;
    std::shared_ptr<CompilerParser::ResetStatement> parseResetStatement() override;
    std::shared_ptr<CompilerParser::BarrierStatement> parseBarrierStatement() override;
    std::shared_ptr<CompilerParser::IfStatement> parseIfStatement() override;
    std::shared_ptr<CompilerParser::AssignmentStatement> parseAssignmentStatement() override;
    std::shared_ptr<CompilerParser::DeclarationExpression> parseDeclarationExpression() override;
    std::shared_ptr<CompilerParser::MeasureExpression> parseMeasureExpression() override;
    std::shared_ptr<CompilerParser::Expression> parseTypeDesignator() override;
    /// A gate call, reset or barrier; an empty pointer, with nothing read, at
    /// any other token.
    std::shared_ptr<CompilerParser::QuantumStatement> parseQuantumStatement() override;
    /// A braced list of statements, or one statement, read by the HalvetIR
    /// dispatch (whose results are empty pointers).
    StatementList parseBlockOrStatement() override;
    std::shared_ptr<CompilerParser::VersionDeclaration> parseVersionDeclaration() override;
    /// Reads nothing.
    std::shared_ptr<CompilerParser::Statement> parseDeclaration(bool) override { return nullptr; }

private:
    /// The tokens at which a statement list ends.
    static bool is_closing(Kind kind);
    /// Few enough nodes that the list stays in the cache while it is refilled.
    static constexpr size_t nodes_per_batch = 1024;
    /// Hands the program level to the receiver of read_program when it holds
    /// `at_least` nodes and may be emptied: statements that make many gates
    /// (calls of user-defined gates, whole registers) ask as they go.
    void hand_on_program_nodes(size_t at_least);
    /// Writes the report of a statement that starts with the current token to
    /// standard error and throws it.
    [[noreturn]] void report_invalid_statement();
    /// The builder's name of the gate whose keyword is current.
    std::string gate_name(Kind keyword) const;
    /// Finds the builder's creator of every gate keyword once.
    void resolve_keyword_creators();
    /// Makes the gate of a keyword through the builder.
    void add_keyword_gate(Kind keyword, const std::vector<size_t>& qubits, const std::vector<double>& params);
    /// The parser's own operand lists, sized for a statement of `qubits`
    /// qubits and `params` parameters. Every gate statement fills the same two
    /// lists, so that reading a gate allocates nothing.
    struct OperandLists {
        std::vector<size_t> qubits;
        std::vector<double> params;
    };
    OperandLists& operand_lists(size_t qubits, size_t params);
    /// The current token's value when it is a lone literal (followed by "]",
    /// "," or ")"): no expression tree is built for it. Reads the token.
    template <typename Value> bool take_lone_literal(Value& value);
    /// The total of a QINIT or CREG literal, refused below 0 and above the
    /// register bound.
    size_t declared_total(const CompilerParser::Token& literal, const char* what);
    /// "(" count parameters ")".
    std::vector<double> parse_param_list(size_t count);
    /// One gate of the keyword on every declared qubit.
    void add_on_every_qubit(Kind keyword, const std::vector<double>& params);
    /// "q", then an optional index; true with `index` set when there is one.
    bool parse_qubit_operand(size_t& index);
    /// The operands of the gate statement whose keyword is current, when the
    /// text holds them as the writer writes them (HalvetIRScanner::
    /// readPlainOperands): read without making their tokens, leaving the
    /// token after them current. False, with nothing read, for any other
    /// form, which the statement then reads token by token.
    bool read_plain_operands(std::vector<size_t>& qubits, std::vector<double>& params);
    /// Two indexed qubits separated by ",", refused when equal.
    std::vector<size_t> parse_distinct_qubit_pair(const char* same_qubit_message);
    /// Fails with `message` when a qubit repeats in the list.
    static void refuse_same_qubits(const std::vector<size_t>& qubits, const char* message);
    /// Keyword, one qubit operand, ",", then `count` parameters.
    bool parse_single_gate_with_parameters(size_t count);
    /// Keyword, two distinct indexed qubits, ",", then `count` parameters.
    bool parse_double_gate_with_parameters(size_t count);
    /// Statements until a closing token.
    void parse_block_body();
    /// Opens a builder block and reads a DAGGER or CONTROL body into it:
    /// "{" statements "}" (true), or statements up to a closing token, which
    /// the caller checks (false).
    bool parse_circuit_block_body();
    /// Statements until a closing token, each one's nodes moved into `target`.
    template <typename Target> void parse_branch_body(Target& target);
    /// Gate operands up to ";", separated by ","; a trailing "," is accepted.
    std::vector<std::shared_ptr<CompilerParser::GateOperand>> parse_gate_operands();
    /// What a gate definition and an opaque declaration share: the keyword,
    /// the name, the optional parameters and the qubits.
    struct GateHeader {
        std::shared_ptr<CompilerParser::DebugInfo> debug_info;
        std::string name;
        std::shared_ptr<CompilerParser::IdentifierList> params;
        std::shared_ptr<CompilerParser::IdentifierList> qubits;
    };
    GateHeader parse_gate_header(Kind keyword);
    /// The token as messages show it, also for a kind without text.
    std::string token_description(const CompilerParser::Token& token) const;
    /// Moves the working definition into the registry, replacing one of the
    /// same name, and empties it.
    void register_custom_gate();
    /// The qubit operands of a call, token by token: "q[i]" items and whole
    /// registers; fails unless they are as many as the gate's qubits.
    void read_call_qubits(const CompilerParser::CustomHalvetIRGate& gate, std::vector<size_t>& qubits);
    /// The parameter values of a call, token by token; none without "(".
    void read_call_params(std::vector<double>& params);
    /// Expands a user-defined operation met while another gate is expanded.
    void expand_nested_call(CompilerParser::CustomHalvetIRGate& gate, const std::vector<size_t>& qubits,
                            const std::vector<double>& params);
    /// What one operation of a body calls: a registered gate, or the
    /// builder's creator of a built-in name (nullptr when it has none).
    struct BodyCallee {
        CompilerParser::CustomHalvetIRGate* gate;
        const ZorvexCompiler::GateCreator* creator;
    };
    /// The callees of `gate`'s operations in body order, looked up at the
    /// gate's first expansion.
    const std::vector<BodyCallee>& body_callees(const CompilerParser::CustomHalvetIRGate& gate);
    /// Adds the gates of `gate`'s body, whose bindings are set, to the
    /// builder; user-defined operations expand in their place.
    void expand_custom_gate_body(CompilerParser::CustomHalvetIRGate& gate);
    /// What one call of the registered gate `name` counts against the read's
    /// gate bound: its expansion, each built-in operation and, in place of
    /// each user-defined one, that gate's count, saturated at the largest
    /// size_t. Empty when the expansion meets a gate again (a redefinition
    /// made a cycle), which the expansion itself reports.
    std::optional<size_t> expansion_count(const std::string& name);

    std::shared_ptr<DebugCallTree> m_ir_debug_call_tree;
    ZorvexCompiler::QProgNodeCollector m_node_collector;
    std::shared_ptr<const KindTexts> m_ir_kind_texts;
    /// The builder's creator of each keyword kind from the first gate
    /// keyword on; nullptr where its name has none.
    std::vector<const ZorvexCompiler::GateCreator*> m_keyword_creators;
    OperandLists m_operands;

    /// The definition a QGATE block is being read into.
    CompilerParser::CustomHalvetIRGate m_custom_gate;
    /// The registered definitions by name.
    std::map<std::string, CompilerParser::CustomHalvetIRGate> m_custom_gates;
    /// The gates being expanded, outermost first, and the statement that
    /// called the outermost.
    std::vector<const CompilerParser::CustomHalvetIRGate*> m_expanding;
    CompilerParser::Token m_call_token;
    /// The expansion counts worked out so far, by gate name; empty when the
    /// count is unknown. A redefinition can change any of them, so it clears
    /// them all.
    std::unordered_map<std::string, std::optional<size_t>> m_expansion_counts;
    /// body_callees by registered gate; a redefinition drops its entry.
    std::unordered_map<const CompilerParser::CustomHalvetIRGate*, std::vector<BodyCallee>> m_body_callees;
    /// What the nested expansions of the current call printed and is not
    /// written out yet.
    std::string m_printed_definitions;
    /// The receiver of the read in progress, and the QIF and QWHILE
    /// statements being read, whose bodies' nodes are taken by place from
    /// the block they are appended to.
    ProgramNodeReceiver m_program_node_receiver;
    size_t m_open_branches = 0;
};

} // namespace CompilerHalvetIR
