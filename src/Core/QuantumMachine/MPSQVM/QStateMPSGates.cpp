// Gates on the matrix-product state: the state engine entry points, which read
// each matrix in the CPU engine's qubit order and hand it on with the first
// listed qubit as the high bit; the one-site, neighbouring-pair and block
// paths; and the neighbour exchanges that bring qubits together.
#include "Core/QuantumMachine/MPSQVM/QStateMPS.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "MPSArgumentChecks.h"
#include "MPSParallel.h"

namespace Zorvex3 {
namespace {

using Matrix = QStateMPS::Matrix;

/// The two-target kinds whose matrix takes the first target as its high bit:
/// the CPU engine's named kernels. Every other kind takes it as the low bit.
bool first_target_high(GateType type)
{
    switch (type) {
    case GateType::CNOT:
    case GateType::CZ:
    case GateType::CU:
    case GateType::CP:
    case GateType::ISWAP:
    case GateType::SQISWAP:
    case GateType::SWAP:
        return true;
    default:
        return false;
    }
}

/// A gate matrix that is not unitary (a projector kind, a Kraus operator)
/// changes the Schmidt values of bonds outside the sites it acts on.
bool is_unitary(const Matrix& m)
{
    // Every entry of m^H m within 1e-10 of the identity counts as unitary; only a matrix that
    // fails is followed by recanonicalization.
    constexpr double tolerance = 1e-10;
    const Matrix gram = mps_detail::product(m.adjoint(), m);
    return (gram - Matrix::Identity(m.rows(), m.cols())).cwiseAbs().maxCoeff() <= tolerance;
}

// m arrives by value, so the adjoint works on a copy and the caller's matrix is untouched.
Matrix adjoint_if(Matrix m, bool dagger)
{
    if (dagger)
        m.adjointInPlace();
    return m;
}

void check_side(const Matrix& m, size_t qubits)
{
    const auto side = Eigen::Index{1} << qubits;
    if (m.rows() != side || m.cols() != side)
        throw std::invalid_argument(fmt::format("QStateMPS: a {}x{} matrix on {} qubits", m.rows(), m.cols(), qubits));
}

// Largest first, the high-bit-first order apply_block expects: {2, 7, 4} becomes {7, 4, 2}.
std::vector<size_t> descending(std::vector<size_t> qubits)
{
    std::sort(qubits.begin(), qubits.end(), std::greater<>());
    return qubits;
}

std::vector<size_t> joined(const std::vector<size_t>& first, const std::vector<size_t>& second)
{
    std::vector<size_t> list = first;
    list.insert(list.end(), second.begin(), second.end());
    return list;
}

} // namespace

// ---- state engine entry points ----

void QStateMPS::apply_single_gate(size_t qubit, GateMatrix& matrix, bool is_dagger, GateType)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits({qubit}, m_qubits_num, "target");
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, 1), is_dagger);
    apply_site(qubit, m, is_unitary(m));
}

void QStateMPS::apply_single_gate_with_control(size_t qubit, std::vector<size_t>& controls, GateMatrix& matrix,
                                               bool is_dagger, GateType)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits(joined(controls, {qubit}), m_qubits_num);
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, 1), is_dagger);
    // Unitarity is tested on the target matrix m, before the controls are added.
    const bool unitary = is_unitary(m);
    const Matrix full = mps_detail::controlled_matrix(m, controls.size());
    // The caller's controls vector keeps the appended target. Controls come first and the target
    // last, in the order full's bits are read; two entries take the pair path, more take the block
    // path.
    controls.push_back(qubit);
    if (controls.size() == 2)
        apply_pair(controls[0], controls[1], full, unitary);
    else
        apply_block(controls, full, unitary);
}

void QStateMPS::apply_double_gate(size_t qubit0, size_t qubit1, GateMatrix& matrix, bool is_dagger, GateType type)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits({qubit0, qubit1}, m_qubits_num, "target");
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, 2), is_dagger);
    // For the kinds first_target_high names, qubit0 is the high bit; for any other the arguments
    // swap, so apply_pair always gets the high-bit qubit first.
    if (first_target_high(type))
        apply_pair(qubit0, qubit1, m, is_unitary(m));
    else
        apply_pair(qubit1, qubit0, m, is_unitary(m));
}

void QStateMPS::apply_double_gate_with_control(size_t qubit0, size_t qubit1, std::vector<size_t>& controls,
                                               GateMatrix& matrix, bool is_dagger, GateType type)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits(joined(controls, {qubit0, qubit1}), m_qubits_num);
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, 2), is_dagger);
    const bool unitary = is_unitary(m);
    const Matrix full = mps_detail::controlled_matrix(m, controls.size());
    const bool high0 = first_target_high(type);
    // After the controls, the two targets go high bit first, by the same rule as the uncontrolled
    // pair.
    controls.push_back(high0 ? qubit0 : qubit1);
    controls.push_back(high0 ? qubit1 : qubit0);
    apply_block(controls, full, unitary);
}

void QStateMPS::apply_gate(std::vector<size_t>& targets, GateMatrix& matrix, bool is_dagger)
{
    mps_detail::check_built(m_qubits_num);
    if (targets.empty())
        throw std::invalid_argument("QStateMPS: a gate without targets");
    mps_detail::check_qubits(targets, m_qubits_num, "target");
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, targets.size()), is_dagger);
    std::sort(targets.begin(), targets.end());
    // Bit f of the matrix index is the f-th smallest target: the largest is the high bit.
    apply_block(descending(targets), m, is_unitary(m));
}

void QStateMPS::apply_control_gate(std::vector<size_t>& targets, const std::vector<size_t>& controls,
                                   GateMatrix& matrix, bool is_dagger)
{
    mps_detail::check_built(m_qubits_num);
    if (targets.empty())
        throw std::invalid_argument("QStateMPS: a gate without targets");
    // Controls first, then targets largest first, the bit order of the controlled matrix passed to
    // apply_block.
    const std::vector<size_t> list = joined(controls, descending(targets));
    mps_detail::check_qubits(list, m_qubits_num);
    const Matrix m = adjoint_if(mps_detail::square_matrix(matrix, targets.size()), is_dagger);
    apply_block(list, mps_detail::controlled_matrix(m, controls.size()), is_unitary(m));
}

// ---- execution paths ----

void QStateMPS::execute_one_qubit_gate(size_t qubit, const Matrix& M)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits({qubit}, m_qubits_num);
    check_side(M, 1);
    apply_site(qubit, M, is_unitary(M));
}

void QStateMPS::execute_two_qubit_gate(size_t q0, size_t q1, const Matrix& M)
{
    mps_detail::check_built(m_qubits_num);
    mps_detail::check_qubits({q0, q1}, m_qubits_num);
    check_side(M, 2);
    apply_pair(q0, q1, M, is_unitary(M));
}

void QStateMPS::execute_multi_qubit_gate(const std::vector<size_t>& qubits, const Matrix& M)
{
    mps_detail::check_built(m_qubits_num);
    if (qubits.empty())
        throw std::invalid_argument("QStateMPS: a gate without qubits");
    mps_detail::check_qubits(qubits, m_qubits_num);
    check_side(M, qubits.size());
    apply_block(qubits, M, is_unitary(M));
}

void QStateMPS::apply_site(size_t qubit, const Matrix& M, bool unitary)
{
    // Qubits move between sites through exchanges, so the gate goes to the site m_qubits_location
    // gives.
    const size_t site = m_qubits_location[qubit];
    m_gamma[site].apply_matrix(M, false);
    // A non-unitary matrix changes this site's norm, so the bonds on both sides are rebuilt
    // outwards.
    if (!unitary)
        recanonicalize(site, site);
}

void QStateMPS::apply_pair(size_t q0, size_t q1, const Matrix& M, bool unitary)
{
    // p and r are sites. The move only shifts sites between r and p's neighbour, so p stays valid
    // and r keeps its side of p.
    const size_t p = m_qubits_location[q0], r = m_qubits_location[q1];
    // q0 stays; q1 comes next to it.
    if (p + 1 < r)
        change_qubits_location(r, p + 1);
    else if (p > 0 && r + 1 < p)
        change_qubits_location(r, p - 1);
    // With q1 on the left the pair's high site is the right one.
    const bool swapped = r < p;
    // c is the pair's left site: p=2, r=0 moves q1 to site 1, so swapped holds and c is 1.
    const size_t c = swapped ? p - 1 : p;
    // The pair carries its outer bonds; replace_pair divides them back out after the gate.
    MPS_Tensor pair = absorbed_pair(c);
    pair.apply_matrix(M, swapped);
    replace_pair(c, std::move(pair));
    if (!unitary)
        recanonicalize(c, c + 1);
}

void QStateMPS::apply_block(const std::vector<size_t>& qubits, const Matrix& M, bool unitary)
{
    const size_t k = qubits.size();
    if (k == 1)
        return apply_site(qubits[0], M, unitary);

    std::vector<size_t> sites(k);
    for (size_t j = 0; j < k; ++j)
        sites[j] = m_qubits_location[qubits[j]];
    std::vector<size_t> new_sites = sites;
    // Sites listed high bit first must run up by one; otherwise the qubits gather, in list order,
    // at the right end of their span.
    if (!is_consecutive(sites)) {
        std::vector<size_t> tracker(m_qubits_num);
        std::iota(tracker.begin(), tracker.end(), size_t{0});
        move_qubits_to_right_end(sites, new_sites, tracker);
    }
    const size_t first = new_sites[0], last = first + k - 1;

    // 2^k components, one per bit string with the site at first as high bit, outer bonds absorbed.
    MPS_Tensor block = convert_qstate_to_mps_form(first, last);
    block.apply_matrix(M, false);
    const Eigen::Index c = block.cols();
    // Components sit side by side, component g in column block g; init_matrix_state halves the
    // columns per site, so site first takes g's high bit again.
    Matrix row(block.rows(), c * static_cast<Eigen::Index>(block.size()));
    for (size_t g = 0; g < block.size(); ++g)
        row.middleCols(static_cast<Eigen::Index>(g) * c, c) = block[g];

    // The split carries the absorbed outer bonds in its end sites; they are divided out below.
    QStateMPS split;
    // No site of this chain changes until the split has succeeded.
    split.init_matrix_state(k, row);
    for (size_t i = 0; i < k; ++i)
        m_gamma[first + i] = std::move(split.m_gamma[i]);
    // Only the k-1 inner bonds are replaced; bonds outside first..last keep their values.
    for (size_t i = 0; i + 1 < k; ++i)
        m_lambda[first + i] = std::move(split.m_lambda[i]);
    m_gamma[first].handle_gamma_by_lambda(bond_left_of(first), false, false);
    m_gamma[last].handle_gamma_by_lambda(bond_right_of(last), true, false);
    // The split refreshed only the block's inner bonds, so outer bonds are rebuilt for a
    // non-unitary matrix.
    if (!unitary)
        recanonicalize(first, last);
}

void QStateMPS::recanonicalize(size_t first, size_t last)
{
    // Sweeps right from the pair (last, last+1) to the chain end, then left from (first-1, first)
    // to site 0: five sites and first = last = 2 give pairs 2, 3, then 1, 0.
    for (size_t c = last; c + 1 < m_qubits_num; ++c)
        replace_pair(c, absorbed_pair(c));
    for (size_t c = first; c-- > 0;)
        replace_pair(c, absorbed_pair(c));
}

MPS_Tensor QStateMPS::absorbed_pair(size_t c) const
{
    MPS_Tensor left = m_gamma[c];
    left.handle_gamma_by_lambda(bond_left_of(c), false, true);
    MPS_Tensor right = m_gamma[c + 1];
    right.handle_gamma_by_lambda(bond_right_of(c + 1), true, true);
    // Four components, numbered 2 times left bit plus right bit, holding lambda_left Gamma_c
    // lambda_c Gamma_c+1 lambda_right.
    return MPS_Tensor::contract(left, m_lambda[c], right);
}

void QStateMPS::replace_pair(size_t c, MPS_Tensor pair)
{
    MPS_Tensor left, right;
    Eigen::VectorXd bond;
    // The new bond may change size; left and right still carry the outer bonds, which the next two
    // lines divide out.
    MPS_Tensor::decompose(pair, left, bond, right);
    left.handle_gamma_by_lambda(bond_left_of(c), false, false);
    right.handle_gamma_by_lambda(bond_right_of(c + 1), true, false);
    m_gamma[c] = std::move(left);
    m_lambda[c] = std::move(bond);
    m_gamma[c + 1] = std::move(right);
}

MPS_Tensor QStateMPS::convert_qstate_to_mps_form(size_t first, size_t last) const
{
    if (first > last || last >= m_qubits_num)
        throw std::invalid_argument(
            fmt::format("QStateMPS: sites {} to {} are no run of the {} sites", first, last, m_qubits_num));
    MPS_Tensor block = m_gamma[first];
    block.handle_gamma_by_lambda(bond_left_of(first), false, true);
    // Each contraction joins the next site through the bond before it and doubles the component
    // count, keeping the left site's bit higher.
    for (size_t s = first + 1; s <= last; ++s)
        block = MPS_Tensor::contract(block, m_lambda[s - 1], m_gamma[s]);
    block.handle_gamma_by_lambda(bond_right_of(last), true, true);
    return block;
}

// ---- moves ----

void QStateMPS::swap_qubits_location(size_t a, size_t b)
{
    mps_detail::check_qubits({a}, m_qubits_num, "site");
    mps_detail::check_qubits({b}, m_qubits_num, "site");
    if (a == b)
        return;
    const size_t s = std::min(a, b), t = std::max(a, b);
    // Distant sites: bubble a up to t, then the old t down to s; s=1, t=3 does (1,2), (2,3),
    // (2,1), and the site between ends where it was.
    if (t - s > 1) {
        for (size_t i = s; i < t; ++i)
            swap_qubits_location(i, i + 1);
        for (size_t i = t - 1; i > s; --i)
            swap_qubits_location(i, i - 1);
        return;
    }
    MPS_Tensor pair = absorbed_pair(s);
    // Exchanging components 1 and 2 trades the pair's two physical bits, so the qubits swap sites.
    std::swap(pair[1], pair[2]);
    replace_pair(s, std::move(pair));
    // m_qubits_order maps site to qubit; rebuild_locations rewrites the inverse for every site.
    std::swap(m_qubits_order[a], m_qubits_order[b]);
    rebuild_locations();
}

void QStateMPS::change_qubits_location(size_t from, size_t to)
{
    // At most one loop runs; moving 5 to 3 swaps (5,4) then (4,3), and the old sites 3 and 4 shift
    // to 4 and 5.
    for (size_t i = from; i < to; ++i)
        swap_qubits_location(i, i + 1);
    for (size_t i = from; i > to; --i)
        swap_qubits_location(i, i - 1);
}

void QStateMPS::centralize_and_sort_qubits(const std::vector<size_t>& sites, std::vector<size_t>& sorted,
                                           std::vector<size_t>& targets)
{
    mps_detail::check_qubits(sites, m_qubits_num, "site");
    sorted = sites;
    if (!is_consecutive(sites))
        std::sort(sorted.begin(), sorted.end());
    const size_t k = sorted.size();
    targets.assign(k, 0);
    if (k == 0)
        return;
    // m indexes the lower median; the targets are a run centred on it: {1, 4, 9} gives median 4
    // and targets {3, 4, 5}.
    const size_t m = (k - 1) / 2, median = sorted[m];
    for (size_t i = 0; i < k; ++i)
        targets[i] = median - m + i;
    // Outwards from the median: the sites not moved yet lie farther out, so no move disturbs them.
    for (size_t i = m; i < k; ++i)
        change_qubits_location(sorted[i], targets[i]);
    // Then the lower half from m-1 down; in the example 9 first goes to 5, then 1 to 3.
    for (size_t i = m; i-- > 0;)
        change_qubits_location(sorted[i], targets[i]);
}

void QStateMPS::move_qubits_to_right_end(const std::vector<size_t>& sites, std::vector<size_t>& new_sites,
                                         std::vector<size_t>& tracker)
{
    mps_detail::check_qubits(sites, m_qubits_num, "site");
    if (tracker.size() != m_qubits_num)
        throw std::invalid_argument("QStateMPS: the site tracker needs one entry per site");
    const size_t k = sites.size();
    new_sites.assign(k, 0);
    if (k == 0)
        return;
    // The listed qubits end on the k sites up to the largest listed site.
    const size_t right_end = *std::max_element(sites.begin(), sites.end());
    for (size_t placed = 0; placed < k; ++placed) {
        // Last listed first, so it lands rightmost: sites {1, 3} leave 3 in place, then bubble 1
        // up to 2.
        const size_t wanted = sites[k - 1 - placed];
        // tracker[j] is the starting site of what now sits at j, so the search finds a listed
        // qubit however earlier bubbling shifted it.
        auto j = static_cast<size_t>(std::find(tracker.begin(), tracker.end(), wanted) - tracker.begin());
        for (; j < right_end - placed; ++j) {
            swap_qubits_location(j, j + 1);
            std::swap(tracker[j], tracker[j + 1]);
        }
    }
    for (size_t i = 0; i < k; ++i)
        new_sites[i] = right_end - k + 1 + i;
}

void QStateMPS::move_all_qubits_to_sorted_ordering()
{
    // Qubit j bubbles left to site j in turn; qubits below j are already placed, so the chain ends
    // with qubit q at site q.
    for (size_t j = 0; j + 1 < m_qubits_num; ++j)
        for (size_t site = m_qubits_location[j]; site > j; --site)
            swap_qubits_location(site, site - 1);
}

bool QStateMPS::is_consecutive(const std::vector<size_t>& sites)
{
    // Empty and one-entry lists count as consecutive; {2, 3, 4} is, {3, 2} and {2, 4} are not.
    for (size_t i = 1; i < sites.size(); ++i)
        if (sites[i] != sites[i - 1] + 1)
            return false;
    return true;
}

} // namespace Zorvex3
