#include "Core/QuantumCircuit/QuantumGate/QGate.h"

#include <algorithm>

#include <fmt/format.h>

#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrix.h"
#include "Core/QuantumCircuit/GateUnitaryMatrix/GateUnitaryMatrixUtils.h"

namespace Zorvex3 {
namespace {

/// Whole part of log2(n); -1 for an empty dimension, which matches no qubit count.
long whole_log2(Eigen::Index n)
{
    long bits = -1;
    for (auto v = static_cast<unsigned long long>(n); v != 0; v >>= 1)
        ++bits;
    return bits;
}

/// The kind itself; a kind without a name throws std::out_of_range ("map::at").
GateType named_kind(GateType kind)
{
    static_cast<void>(gate_type_to_name.at(kind));
    return kind;
}

} // namespace

QGate::QGate(GateType kind, std::vector<size_t> targets, std::vector<double> params)
    : QGate(kind, std::move(targets), {}, std::move(params))
{
}

QGate::QGate(GateType kind, std::vector<size_t> targets, std::vector<size_t> controls, std::vector<double> params)
    : m_targets(std::move(targets)), m_controls(std::move(controls)), m_type(named_kind(kind)),
      m_params(std::move(params))
{
}

QGate::QGate(const Eigen::MatrixXcd& matrix, std::vector<size_t> qubits)
    : m_targets(std::move(qubits)), m_type(ORACLE), m_matrix(matrix)
{
    const long row_bits = whole_log2(m_matrix.rows());
    const long column_bits = whole_log2(m_matrix.cols());
    if (row_bits != column_bits || row_bits != static_cast<long>(m_targets.size()))
        ZORVEX_THROW(std::runtime_error, "Oracle gate arg error.");
}

std::vector<size_t> QGate::qubits() const
{
    std::vector<size_t> all(m_controls);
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
    if (m_type > LAST_SINGLY_CONTROLLED_KIND)
        throw std::runtime_error(fmt::format("Gate {} not support control.", gate_type_to_name.at(m_type)));
}

void QGate::append_control(size_t qubit)
{
    if (std::find(m_controls.begin(), m_controls.end(), qubit) == m_controls.end())
        m_controls.push_back(qubit);
}

QGate QGate::control(const std::vector<size_t>& controls) const
{
    check_control_allowed();
    QGate copy(*this);
    copy.m_controls = controls;
    return copy;
}

QGate QGate::control(size_t qubit) const
{
    // A gate without targets has no first target to collide with.
    if (!m_targets.empty() && m_targets.front() == qubit)
        throw std::runtime_error("Control error!!!!");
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
    if (m_type == ORACLE)
        return m_matrix;
    if (!has_gate_matrix(m_type))
        ZORVEX_THROW(std::runtime_error, "QGate::matrix() error gate identifier : " << static_cast<int>(m_type));
    return get_unitary_matrix(m_type, gate_parameter_count(m_type) > 0 ? m_params : std::vector<double>{});
}

Eigen::MatrixXcd QGate::matrix_expanded() const
{
    if (!has_gate_matrix(m_type))
        ZORVEX_THROW(std::runtime_error, "QGate::matrix() error gate identifier.");
    return get_unitary_matrix_order(*this, m_type == ORACLE ? std::vector<double>{} : m_params);
}

Eigen::MatrixXcd QGate::matrix(bool expanded) const
{
    if (!expanded)
        return matrix_not_expanded();
    Eigen::MatrixXcd m = GateUnitaryMatrixUtils::get_multi_controlled_unitary(matrix_expanded(), m_controls, m_targets);
    if (m_is_dagger)
        m.adjointInPlace();
    return m;
}

QGate QGate::power(double p) const
{
    if (m_targets.size() != 1)
        return *this;
    const Eigen::MatrixXcd own = matrix(false);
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
    for (const size_t target : targets)
        if (std::find(controls.begin(), controls.end(), target) != controls.end())
            throw std::runtime_error("You have set same control and target qubit " + std::to_string(target));
}

} // namespace Zorvex3
