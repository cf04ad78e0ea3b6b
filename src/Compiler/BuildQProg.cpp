/*
 * Turns parsed statements into program nodes on a stack of blocks, where the last block takes
 * every new node. Gates are made by name through a table of creators; measurements, barriers, and
 * QIF and QWHILE nodes are appended directly. Each start_add_block_qprog_nodes must be paired with
 * one end_add_block_qprog_nodes, which folds the top block into one circuit and appends it to the
 * block below. Each gate is charged against one per-read gate bound before it is made, and its
 * qubits and classical bits are checked against the declared totals.
 */
#include "Compiler/BuildQProg.h"

#include <iostream>
#include <stdexcept>
#include <utility>

#include "Compiler/ReaderLimits.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QMeasure.h"

namespace ZorvexCompiler {

namespace {

const char* const add_qgate_prefix = "BuildQProg | QProgNodeCollector | add_qgate |";
const char* const too_few_qubits = "too little qubits is allocated";

// The names supported without a creator: a barrier is made by the barrier
// statements, never by name, so add_qgate refuses these when it looks for
// their creator.
const char* const barrier_names[] = {"BARRIER", "barrier"};

} // namespace

// A barrier gate on the given qubits with no parameters.
Zorvex3::QGate make_barrier_gate(const std::vector<size_t>& qubits)
{
    return Zorvex3::QGateImplementation::getInstance().implement(Zorvex3::BARRIER, qubits, {}, {});
}

QProgNodeCollector::QProgNodeCollector(std::shared_ptr<DebugCallTree> tree) : m_debug_call_tree(std::move(tree))
{
    // The bottom block, which end_add_block_qprog_nodes never pops because it refuses a stack
    // smaller than two.
    m_block_stack.emplace_back();
    prepare_create_gate_fun();
}

QProgNodeCollector::QProgNodeCollector() : QProgNodeCollector(nullptr) {}

QProgNodeCollector::~QProgNodeCollector() = default;

void QProgNodeCollector::prepare_create_gate_fun()
{
    // Cleared first because registration uses emplace, which keeps an existing entry; the
    // supported set is every creator name plus the barrier names.
    m_create_gate_funs.clear();
    register_single_gate_creators();
    register_composite_gate_creators();
    m_supported_gates.clear();
    for (const auto& entry : m_create_gate_funs)
        m_supported_gates.insert(entry.first);
    m_supported_gates.insert(std::begin(barrier_names), std::end(barrier_names));
}

void QProgNodeCollector::pop_nodes()
{
    auto& block = get_nodes();
    if (block.empty())
        throw std::logic_error("QProgNodeCollector | pop_nodes | the current block is empty");
    block.pop_back();
}

bool QProgNodeCollector::is_supported(std::string name) const
{
    return m_supported_gates.count(name) != 0;
}

// An empty list passes.
void QProgNodeCollector::check_qubits(const std::vector<size_t>& qubits) const
{
    // The all-ones index (q[-1] read as unsigned) is refused like any other
    // index past the total: dropping it would hand a gate too few qubits.
    for (const size_t qubit : qubits)
        if (qubit >= m_qubit_total)
            throw std::runtime_error(too_few_qubits);
}

void QProgNodeCollector::charge_gate_budget()
{
    check_gate_budget(1);
    ++m_gates_charged;
}

// Compares gates with bound minus charged rather than adding them, so a large request cannot wrap;
// the first test keeps that subtraction from wrapping. Example: with a bound of 1000 and 998
// charged, 2 passes and 3 fails.
void QProgNodeCollector::check_gate_budget(size_t gates) const
{
    const size_t bound = CompilerParser::ReaderLimits::get().gates_per_read;
    if (m_gates_charged > bound || gates > bound - m_gates_charged)
        throw std::runtime_error("BuildQProg | QProgNodeCollector | the text asks for more than " +
                                 std::to_string(bound) + " gates.\n");
}

void QProgNodeCollector::add_qgate(const std::string& name, const std::vector<size_t>& qubits,
                                   const std::vector<double>& params)
{
    // The creator overload does the charging, so a found name is charged once.
    if (const GateCreator* creator = find_creator(name)) {
        add_qgate(*creator, qubits, params);
        return;
    }
    // Charged before the name check, so even a refused name costs one gate.
    charge_gate_budget();
    if (!is_supported(name))
        throw std::runtime_error(add_qgate_prefix + name + " is not supported by QGate. exit.\n");
    check_qubits(qubits);
    // A barrier name is supported but has no creator: its look-up fails.
    throw std::runtime_error(std::string(add_qgate_prefix) + " failed to create qgate" + "_Map_base::at");
}

const GateCreator* QProgNodeCollector::find_creator(const std::string& name) const
{
    const auto creator = m_create_gate_funs.find(name);
    return creator == m_create_gate_funs.end() ? nullptr : &creator->second;
}

void QProgNodeCollector::add_qgate(const GateCreator& creator, const std::vector<size_t>& qubits,
                                   const std::vector<double>& params)
{
    // Charged before the qubits are checked; a creator's exception comes back with the prefix
    // added.
    charge_gate_budget();
    check_qubits(qubits);
    try {
        creator(qubits, params);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(add_qgate_prefix) + " failed to create qgate" + e.what());
    }
}

// Charges nothing and checks nothing; the composite expansions run each step through here. at
// throws std::out_of_range for an unknown name.
void QProgNodeCollector::run_creator(const std::string& name, const std::vector<size_t>& qubits,
                                     const std::vector<double>& params)
{
    m_create_gate_funs.at(name)(qubits, params);
}

void QProgNodeCollector::add_measure_literal(size_t qubit, size_t cbit)
{
    // Classical bits are checked before qubits.
    if (cbit >= m_cbit_total)
        throw std::runtime_error("add_measure_literal too little cbits is allocated");
    // A measured qubit must be declared like a gate's, or the program would
    // measure a qubit that QINIT never made.
    if (qubit >= m_qubit_total)
        throw std::runtime_error("add_measure_literal too little qubits is allocated");
    get_nodes().emplace_back(Zorvex3::QMeasure(Zorvex3::Qubit(qubit), Zorvex3::CBit(cbit)));
}

void QProgNodeCollector::add_reset_literal(size_t /*qubit*/)
{
    // A reset always fails, after writing the message to standard error.
    const std::string message = "Compiler | BuildQProg | QProgNodeCollector | add_reset_literal | Warrnig: The "
                                "Reset operation will be ok in future.Now, it doesn't work.Exit.\n";
    std::cerr << message;
    throw std::runtime_error(message);
}

void QProgNodeCollector::add_barrier_all_qbit()
{
    // Qubits 0 to total minus 1; with a total of zero the barrier has no qubits.
    std::vector<size_t> qubits(m_qubit_total);
    for (size_t i = 0; i < m_qubit_total; ++i)
        qubits[i] = i;
    add_barrier_literal(qubits);
}

void QProgNodeCollector::add_barrier_literal(const std::vector<size_t>& qubits)
{
    check_qubits(qubits);
    get_nodes().emplace_back(make_barrier_gate(qubits));
}

void QProgNodeCollector::start_add_block_qprog_nodes()
{
    m_block_stack.emplace_back();
}

// Folds the top block into one circuit. Gates and inner circuits are moved in, and any other node
// kind is refused. Control is applied first, dagger after. The block is popped and the circuit
// appended to the block below.
void QProgNodeCollector::end_add_block_qprog_nodes(const std::vector<size_t>& controls, bool dagger)
{
    if (m_block_stack.size() < 2)
        throw std::logic_error("QProgNodeCollector | end_add_block_qprog_nodes | no block is open");
    // Control qubits are qubits of the program like any gate's.
    check_qubits(controls);
    Zorvex3::QCircuit circuit;
    for (auto& node : get_nodes()) {
        if (auto* gate = std::get_if<Zorvex3::QGate>(&node))
            circuit << std::move(*gate);
        else if (auto* inner = std::get_if<Zorvex3::QCircuit>(&node))
            circuit << std::move(*inner);
        else
            throw std::runtime_error(std::string("Error: \n") + "\t<Code Pos> QProgNodeCollector\n" +
                                     "\t<Note>Now shouldn't add QMeasure to QCircuit.\n");
    }
    circuit.control_in_place(controls);
    if (dagger)
        circuit.dagger_in_place();
    m_block_stack.pop_back();
    get_nodes().emplace_back(std::move(circuit));
}

void QProgNodeCollector::add_qif_literal(const Zorvex3::QIFNode& node)
{
    // Copies the node into a new shared node.
    get_nodes().emplace_back(std::make_shared<Zorvex3::QIFNode>(node));
}

void QProgNodeCollector::add_qif_literal(Zorvex3::QIFNode&& node)
{
    // Moves the node into a new shared node.
    get_nodes().emplace_back(std::make_shared<Zorvex3::QIFNode>(std::move(node)));
}

void QProgNodeCollector::add_qwhile_literal(const Zorvex3::QWhileNode& node)
{
    // Copies the loop into a new shared node.
    get_nodes().emplace_back(std::make_shared<Zorvex3::QWhileNode>(node));
}

void QProgNodeCollector::add_qwhile_literal(Zorvex3::QWhileNode&& node)
{
    // Moves the loop into a new shared node.
    get_nodes().emplace_back(std::make_shared<Zorvex3::QWhileNode>(std::move(node)));
}

} // namespace ZorvexCompiler
