/*
 * Builds a quantum program as a list of elements: gates, circuits, Karus operations, measures and
 * nested programs. Each append records the nesting depth from depth_with and marks the qubit and
 * classical-bit caches stale. Both caches are rebuilt lazily on the next query. Branch and while
 * programs are ordinary programs with a kind, their conditions, and their arms or body as
 * elements.
 */
#include "Core/QuantumCircuit/QProg.h"

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>

#include "Core/QuantumCircuit/NameGenerator.h"
#include "UniqueIndexList.h"

namespace Zorvex3 {

// ---------------------------------------------------------------- construction

QProg::QProg() : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QProg"))
{
    // Room for 2000 elements is reserved up front, so the first appends do not reallocate.
    m_operations.reserve(2000);
}

QProg::QProg(size_t n) : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QProg"))
{
    // The register counts its qubits in an int: a larger count would turn negative.
    constexpr size_t largest = std::numeric_limits<int>::max();
    if (n > largest) {
        // The check runs before the register is built, so an oversized count leaves the default
        // register in place.
        ZORVEX_THROW(std::invalid_argument, "size of quantum register " << n << " is too large: at most " << largest);
    }
    *m_register = QuantumRegister(static_cast<int>(n), "", {});
}

QProg::QProg(const QCircuit& circuit) : m_register(QuantumRegister()), m_name(NameGenerator::get_unique_name("QProg"))
{
    // The depth must be taken before the circuit is stored.
    m_nesting = depth_with(circuit);
    m_operations.emplace_back(circuit);
}

QProg::QProg(const QProg& other) = default;
QProg::QProg(QProg&& other) noexcept = default;
QProg& QProg::operator=(const QProg& other) = default;
QProg& QProg::operator=(QProg&& other) noexcept = default;
QProg::~QProg() = default;

void QProg::mark_caches_stale()
{
    // Only the valid flags are cleared: the qubit rescan resumes at m_scanned_ops. Code that
    // replaces or removes elements must also reset m_scanned_ops to zero, or the replaced
    // elements' qubits stay in the cache.
    register_part().m_cache_valid = false;
    m_cbits_valid = false;
}

QProg& QProg::append(ProgElement element)
{
    // The depth is read before the element is moved into the list.
    const auto depth = depth_with(element);
    // A nested program that carries control flow marks this program as carrying it too.
    if (const auto* program = std::get_if<QProg>(&element); program != nullptr && program->m_control_flow)
        m_control_flow = true;
    m_operations.push_back(std::move(element));
    m_nesting = depth;
    mark_caches_stale();
    return *this;
}

// The element is built in place: a second move of a program-sized element
// per append is measurable on programs of millions of gates.
template <typename Element> QProg& QProg::append_in_place(Element&& element)
{
    const auto depth = depth_with(element);
    m_operations.emplace_back(std::forward<Element>(element));
    m_nesting = depth;
    mark_caches_stale();
    return *this;
}

QProg& QProg::operator<<(QGate gate)
{
    return append_in_place(std::move(gate));
}

QProg& QProg::operator<<(QCircuit circuit)
{
    return append_in_place(std::move(circuit));
}

QProg& QProg::operator<<(Karus karus)
{
    return append_in_place(std::move(karus));
}

QProg& QProg::operator<<(QMeasure measure)
{
    return append_in_place(std::move(measure));
}

QProg& QProg::operator<<(QProg program)
{
    // Programs go through append, the only path here that copies a nested program's control-flow
    // flag upward.
    return append(std::move(program));
}

// ---------------------------------------------------------------- branches and loops

QProg QProg::create_branch()
{
    QProg program;
    program.m_kind = BRANCH_PROG;
    // A new branch has no conditions and an empty key set.
    program.m_branch.emplace(Branch{{}, std::unordered_set<size_t>{}});
    program.m_control_flow = true;
    return program;
}

QProg QProg::create_while(CBitConditionExpression condition, const QProg& body)
{
    QProg program;
    program.m_kind = WHILE_PROG;
    program.m_while_condition.emplace(std::move(condition));
    program.m_control_flow = true;
    program.m_nesting = program.depth_with(body);
    // The body is the while program's only element.
    program.m_operations.emplace_back(body);
    return program;
}

void QProg::add_condition_branch(CBitConditionExpression condition, const QProg& arm)
{
    if (!m_branch)
        throw std::runtime_error("The prog is not branch qprog, shouldn't add_condition_branch");
    auto& branch = *m_branch;
    // An arm added after finished_branch() is checked against a rebuilt key set,
    // so two arms over the same bits can never coexist.
    if (!branch.m_keys) {
        // The key set is absent only after finished_branch(); it is rebuilt from the stored
        // conditions.
        branch.m_keys.emplace();
        for (const auto& existing : branch.m_conditions)
            branch.m_keys->insert(existing.key());
    }
    // A duplicate key throws before anything is changed.
    if (branch.m_keys->count(condition.key()) != 0)
        throw std::runtime_error("Shouldn't use same CBitConditionExpression");
    const auto depth = depth_with(arm);
    branch.m_keys->insert(condition.key());
    branch.m_conditions.push_back(std::move(condition));
    m_operations.emplace_back(arm);
    m_nesting = depth;
    mark_caches_stale();
}

std::vector<CBitConditionExpression> QProg::branch_exps() const
{
    if (!m_branch)
        throw std::runtime_error("The prog is not branch qprog. Shouldn't use branch_exps()");
    return m_branch->m_conditions;
}

void QProg::finished_branch()
{
    if (!m_branch)
        throw std::runtime_error("The prog is not branch qprog, shouldn't finished_branch()");
    // Dropping the key set frees it; a later add_condition_branch rebuilds it first.
    m_branch->m_keys.reset();
}

// ---------------------------------------------------------------- caches

QuantumRegister& QProg::register_part() const
{
    // The register is created on first use even from const methods.
    if (!m_register)
        m_register.emplace();
    return *m_register;
}

namespace {

std::vector<size_t> element_qubits(const ProgElement& element)
{
    return std::visit([](const auto& operation) { return operation.qubits(); }, element);
}

} // namespace

void QProg::update_qubits_cache() const
{
    auto& cache = register_part();
    if (cache.m_cache_valid)
        return;
    QubitCacheFiller filler(cache);
    // Only elements added since the last scan are read. For example, with 10 elements scanned and
    // 3 appended, positions 10 to 12 are scanned.
    for (size_t i = cache.m_scanned_ops; i < m_operations.size(); ++i)
        filler.add(element_qubits(m_operations[i]));
    cache.m_cache_valid = true;
    cache.m_scanned_ops = m_operations.size();
}

std::vector<size_t> QProg::qubits() const
{
    update_qubits_cache();
    // The caller gets a copy of the cached qubits.
    return register_part().m_qubits;
}

size_t QProg::qubits_num() const
{
    update_qubits_cache();
    return static_cast<size_t>(register_part().m_size);
}

void QProg::update_cbits_cache() const
{
    if (m_cbits_valid)
        return;
    UniqueIndexList cached(m_cbits);
    // Measures in nested programs count through each nested program's own cache.
    for (const auto& element : m_operations) {
        if (const auto* measure = std::get_if<QMeasure>(&element))
            cached.add(measure->get_cbit().m_index);
        else if (const auto* program = std::get_if<QProg>(&element))
            for (const auto bit : program->cbits())
                cached.add(bit);
    }
    m_cbits_valid = true;
}

std::vector<size_t> QProg::cbits() const
{
    update_cbits_cache();
    return m_cbits;
}

size_t QProg::cbits_num() const
{
    update_cbits_cache();
    // This is the highest bit index plus one, not the number of bits: bits {0, 5} give 6.
    return m_cbits.empty() ? 0 : *std::max_element(m_cbits.begin(), m_cbits.end()) + 1;
}

std::vector<size_t> QProg::measure_qubits() const
{
    // Only measures at this level are seen, not those inside nested programs. The set orders them
    // and removes duplicates.
    std::set<size_t> qubits;
    for (const auto& element : m_operations)
        if (const auto* measure = std::get_if<QMeasure>(&element))
            qubits.insert(measure->get_qubit());
    return {qubits.begin(), qubits.end()};
}

std::vector<size_t> QProg::measure_cbits() const
{
    // As in measure_qubits, only direct measures count, ascending and each once.
    std::set<size_t> bits;
    for (const auto& element : m_operations)
        if (const auto* measure = std::get_if<QMeasure>(&element))
            bits.insert(measure->get_cbit().m_index);
    return {bits.begin(), bits.end()};
}

std::vector<ProgElement> QProg::get_measure_nodes() const
{
    std::vector<ProgElement> nodes;
    // Nodes are copied out; changing them leaves the program unchanged.
    for (const auto& element : m_operations)
        if (std::holds_alternative<QMeasure>(element))
            nodes.push_back(element);
    return nodes;
}

} // namespace Zorvex3
