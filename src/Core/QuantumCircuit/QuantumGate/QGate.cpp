/*
 * Builds and edits gates. Every constructor passes its kind through named_kind, which throws for
 * kinds without a name. The list constructors refuse ORACLE, and only the matrix constructor makes
 * an oracle, from a matrix whose side fits its qubit count. Dagger and control edits come in
 * copying and in-place forms. matrix() either returns the gate's own matrix or expands it with its
 * controls and then applies the dagger flag. power() rebuilds a single-target gate as a U4 that
 * keeps its controls and dagger flag.
 */
#include "Core/QuantumCircuit/QuantumGate/QGate.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"

namespace Zorvex3 {
namespace {

/// Whole part of log2(n); -1 for an empty dimension, which matches no qubit count.
long whole_log2(Eigen::Index n)
{
    // Starts at -1 so that n = 0 gives -1; n = 8 shifts through 8, 4, 2, 1 and ends at 3.
    long bits = -1;
    for (auto v = static_cast<unsigned long long>(n); v != 0; v >>= 1)
        ++bits;
    return bits;
}

/// The kind itself; a kind without a name throws std::out_of_range ("map::at").
GateType named_kind(GateType kind)
{
    // Every gate made asks, so the named kinds are looked up in a table of
    // flags rather than in the name map.
    static const std::array<bool, IDLE + 1> named = [] {
        std::array<bool, IDLE + 1> flags{};
        for (const auto& entry : gate_type_to_name)
            flags.at(entry.first) = true;
        return flags;
    }();
    // For a kind outside the table or not flagged, the map lookup decides: at() throws
    // std::out_of_range when the kind has no name, and otherwise the kind is returned.
    if (kind < 0 || kind > IDLE || !named[kind])
        static_cast<void>(gate_type_to_name.at(kind));
    return kind;
}

} // namespace

QGate::QGate(GateType kind, const std::vector<size_t>& targets, const std::vector<double>& params)
    : QGate(kind, targets, {}, params)
{
}

QGate::QGate(GateType kind, const std::vector<size_t>& targets, const std::vector<size_t>& controls,
             const std::vector<double>& params)
    : m_type(named_kind(kind)), m_targets(targets), m_controls(controls), m_params(params)
{
    // An oracle holds its own matrix, which only the matrix constructor gives.
    if (m_type == ORACLE)
        ZORVEX_THROW(std::runtime_error, "Oracle gate arg error.");
}

QGate::QGate(const Eigen::MatrixXcd& matrix, const std::vector<size_t>& qubits)
    : m_type(ORACLE), m_targets(qubits), m_matrix(matrix)
{
    // Both sides are reduced to the whole part of log2 and compared with the target count: a 4 x 4
    // matrix gives 2 and 2, which passes for two qubits.
    const long row_bits = whole_log2(matrix.rows());
    const long column_bits = whole_log2(matrix.cols());
    if (row_bits != column_bits || row_bits != static_cast<long>(m_targets.size()))
        ZORVEX_THROW(std::runtime_error, "Oracle gate arg error.");
}

std::vector<size_t> QGate::qubits() const
{
    std::vector<size_t> all;
    all.reserve(qubits_num());
    all.insert(all.end(), m_controls.begin(), m_controls.end());
    all.insert(all.end(), m_targets.begin(), m_targets.end());
    return all;
}

QGate QGate::dagger() const
{
    QGate copy(*this);
    copy.m_is_dagger = !m_is_dagger;
    return copy;
}

QGate& QGate::dagger_in_place()
{
    m_is_dagger = !m_is_dagger;
    return *this;
}

QGate& QGate::set_dagger(bool is_dagger)
{
    m_is_dagger = is_dagger;
    return *this;
}

void QGate::check_control_allowed() const
{
    // Kinds ordered after LAST_SINGLY_CONTROLLED_KIND refuse controls, and the error names the
    // kind through gate_type_to_name.
    if (m_type > LAST_SINGLY_CONTROLLED_KIND)
        throw std::runtime_error(fmt::format("Gate {} not support control.", gate_type_to_name.at(m_type)));
}

void QGate::append_control(size_t qubit)
{
    // The linear search keeps the control list free of repeats, so each append costs the length of
    // the list.
    if (std::find(m_controls.begin(), m_controls.end(), qubit) == m_controls.end())
        m_controls.push_back(qubit);
}

QGate QGate::control(const std::vector<size_t>& controls) const
{
    check_control_allowed();
    QGate copy(*this);
    // Replaces the controls wholesale: the list is taken as given, without removing repeats or
    // checking it against the targets.
    copy.m_controls = controls;
    return copy;
}

QGate QGate::control(size_t qubit) const
{
    // A gate without targets has no first target to collide with.
    if (!m_targets.empty() && m_targets.front() == qubit)
        throw std::runtime_error("Control error!!!!");
    // Only the first target is compared, and the control list is replaced by this one qubit;
    // check_control_allowed is not called on this path.
    QGate copy(*this);
    copy.m_controls = {qubit};
    return copy;
}

QGate QGate::add_control(size_t qubit) const
{
    check_control_allowed();
    QGate copy(*this);
    copy.append_control(qubit);
    return copy;
}

QGate& QGate::control_in_place(const std::vector<size_t>& controls)
{
    check_control_allowed();
    m_controls = controls;
    return *this;
}

QGate& QGate::add_control_in_place(size_t qubit)
{
    append_control(qubit);
    return *this;
}

QGate& QGate::add_control_in_place(const std::vector<size_t>& qubits)
{
    for (const size_t q : qubits)
        append_control(q);
    return *this;
}

void QGate::clear_control()
{
    m_controls.clear();
}

Eigen::MatrixXcd QGate::matrix_not_expanded() const
{
    if (m_type == ORACLE && m_matrix)
        return *m_matrix;
    // An oracle without a matrix is a gate of another kind re-marked by set_gate_type.
    if (m_type == ORACLE || !has_gate_matrix(m_type))
        ZORVEX_THROW(std::runtime_error, "QGate::matrix() error gate identifier : " << static_cast<int>(m_type));
    // Parameters are passed only to kinds that take any, so a parameterless gate with stored
    // values still gets an empty list.
    return get_unitary_matrix(m_type, gate_parameter_count(m_type) > 0 ? parameters() : std::vector<double>{});
}

Eigen::MatrixXcd QGate::matrix_expanded() const
{
    if (!has_gate_matrix(m_type))
        ZORVEX_THROW(std::runtime_error, "QGate::matrix() error gate identifier.");
    return get_unitary_matrix_order(*this, m_type == ORACLE ? std::vector<double>{} : parameters());
}

Eigen::MatrixXcd QGate::matrix(bool expanded) const
{
    // The unexpanded matrix is returned without controls and without the dagger flag applied.
    if (!expanded)
        return matrix_not_expanded();
    Eigen::MatrixXcd m =
        GateUnitaryMatrixUtils::get_multi_controlled_unitary(matrix_expanded(), control_qubits(), target_qubits());
    // The adjoint is taken after the controls are expanded, so it covers the whole controlled
    // matrix.
    if (m_is_dagger)
        m.adjointInPlace();
    return m;
}

QGate QGate::power(double p) const
{
    // A gate with no target or with more than one target comes back unchanged, and p is ignored.
    if (m_targets.size() != 1)
        return *this;
    const Eigen::MatrixXcd own = matrix(false);
    // Only the top-left 2 x 2 block of the gate's own matrix is raised to p, and the result is
    // rebuilt as a U4 on the same target.
    const Eigen::Matrix2cd R = principal_power(own.topLeftCorner<2, 2>(), p);

    QGate result = QGateImplementation::getInstance().implement(U4, {m_targets.front()}, {}, u4_parameters(R));
    // The power of a controlled or daggered gate stays controlled or daggered:
    // (M^dagger)^p is (M^p)^dagger away from the branch cut.
    result.m_controls = m_controls;
    result.m_is_dagger = m_is_dagger;
    return result;
}

void QGateImplementation::refuse_shared_qubit(const std::vector<size_t>& targets, const std::vector<size_t>& controls)
{
    // Every target is searched for in the controls, so the cost is targets times controls; the
    // error names the first shared qubit found.
    for (const size_t target : targets)
        if (std::find(controls.begin(), controls.end(), target) != controls.end())
            throw std::runtime_error("You have set same control and target qubit " + std::to_string(target));
}

} // namespace Zorvex3
