// The builder's composite creators: gates the circuit model has no kind for,
// each expanded into a fixed sequence of basic gates made by the builder's own
// creators. Positions a sequence reads are checked with std::vector::at before
// its first step, so a short list appends nothing.
//
// Most expansions equal their gate exactly. SX, SXDG and CH equal theirs only
// up to a global phase: their "SDG" and "S" steps are phase gates, and
// P(-pi/2)·H·P(-pi/2) is e^(-i pi/4) times the square root of X.
#include <vector>

#include "Compiler/BuildQProg.h"

namespace ZorvexCompiler {

namespace {

using Qubits = std::vector<size_t>;
using Params = std::vector<double>;

constexpr double pi = 3.141592653589793;
constexpr double pi_2 = pi / 2;
constexpr double pi_4 = pi / 4;
constexpr double pi_8 = pi / 8;

/// Runs the steps of one expansion through the builder's creator table,
/// looked up anew at every step.
class Steps {
public:
    explicit Steps(QProgNodeCollector& builder) : m_builder(builder) {}

    void operator()(const char* name, const Qubits& qubits, const Params& params = {})
    {
        m_builder.run_creator(name, qubits, params);
    }

private:
    QProgNodeCollector& m_builder;
};

using Expansion = void (*)(Steps&, const Qubits&, const Params&);

void sx(Steps& step, const Qubits& q, const Params&)
{
    step("SDG", q);
    step("H", q);
    step("SDG", q);
}

void sxdg(Steps& step, const Qubits& q, const Params&)
{
    step("S", q);
    step("H", q);
    step("S", q);
}

void dcx(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1);
    step("CNOT", {q0, q1});
    step("CNOT", {q1, q0});
}

// CS and CSDG are the controlled phase diag(1, 1, 1, +-i): one CP gate.
void cs(Steps& step, const Qubits& q, const Params&)
{
    (void)q.at(1); // a short list appends nothing
    step("CP", q, {pi_2});
}

void csdg(Steps& step, const Qubits& q, const Params&)
{
    (void)q.at(1);
    step("CP", q, {-pi_2});
}

void csx(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1);
    step("H", {q1});
    step("CP", {q0, q1}, {pi_2});
    step("H", {q1});
}

void ccz(Steps& step, const Qubits& q, const Params&)
{
    const size_t q2 = q.at(2);
    step("H", {q2});
    step("TOFFOLI", q);
    step("H", {q2});
}

void ecr(Steps& step, const Qubits& q, const Params&)
{
    step("RZX", q, {pi_4});
    step("X", {q.at(0)});
    step("RZX", q, {-pi_4});
}

void r(Steps& step, const Qubits& q, const Params& p)
{
    const double theta = p.at(0), phi = p.at(1);
    step("U3", q, {theta, phi - pi_2, pi_2 - phi});
}

/// The XX-YY and XX+YY interactions share one frame: q0 turned by SX between
/// RZ(-pi/2) and RZ(pi/2), q1 by S, a CNOT pair around two RY turns, and the
/// beta rotations of q1 outside. The turn of q0 tells them apart: with both
/// turns at -theta/2 the exchange |q0=0,q1=1> -> |q0=1,q1=0> gets the
/// amplitude -i sin(theta/2) e^(-i beta) of XX+YY.
void xx_yy(Steps& step, const Qubits& q, const Params& p, bool plus)
{
    const double theta = p.at(0), beta = p.at(1);
    const size_t q0 = q.at(0), q1 = q.at(1);
    step("RZ", {q1}, {0 - beta});
    step("RZ", {q0}, {-pi_2});
    step("SX", {q0});
    step("RZ", {q0}, {pi_2});
    step("S", {q1});
    step("CNOT", {q0, q1});
    step("RY", {q0}, {plus ? -theta * 0.5 : 0.5 * theta});
    step("RY", {q1}, {-theta * 0.5});
    step("CNOT", {q0, q1});
    step("SDG", {q1});
    step("RZ", {q0}, {-pi_2});
    step("SXDG", {q0});
    step("RZ", {q0}, {pi_2});
    step("RZ", {q1}, {beta});
}

void xx_minus_yy(Steps& step, const Qubits& q, const Params& p)
{
    xx_yy(step, q, p, false);
}

void xx_plus_yy(Steps& step, const Qubits& q, const Params& p)
{
    xx_yy(step, q, p, true);
}

void v(Steps& step, const Qubits& q, const Params&)
{
    step("SDG", q);
    step("H", q);
}

void w(Steps& step, const Qubits& q, const Params&)
{
    step("H", q);
    step("S", q);
}

void ch(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1);
    step("H", {q1});
    step("SDG", {q1});
    step("CNOT", {q0, q1});
    step("H", {q1});
    step("T", {q1});
    step("CNOT", {q0, q1});
    step("T", {q1});
    step("H", {q1});
    step("S", {q1});
    step("X", {q1});
    step("S", {q0});
}

void cswap(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2);
    step("CNOT", {q2, q1});
    step("TOFFOLI", {q0, q1, q2});
    step("CNOT", {q2, q1});
}

void cu3(Steps& step, const Qubits& q, const Params& p)
{
    const size_t q0 = q.at(0), q1 = q.at(1);
    const double theta = p.at(0), phi = p.at(1), lambda = p.at(2);
    step("P", {q0}, {(lambda + phi) * 0.5});
    step("P", {q1}, {(lambda - phi) * 0.5});
    step("CNOT", {q0, q1});
    step("U3", {q1}, {-theta * 0.5, 0, -(phi + lambda) * 0.5});
    step("CNOT", {q0, q1});
    step("U3", {q1}, {0.5 * theta, phi, 0});
}

void cy(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1);
    step("SDG", {q1});
    step("CNOT", {q0, q1});
    step("S", {q1});
}

/// Controlled-controlled-controlled square root of X: seven H·CP·H triples
/// on q3 whose controls and angles walk the Gray code of q0, q1, q2, with a
/// CNOT between each triple and the next.
void c3sqrtx(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2), q3 = q.at(3);
    struct Triple {
        size_t control;
        double angle;
    };
    const Triple triples[] = {{q0, pi_8}, {q1, -pi_8}, {q1, pi_8}, {q2, -pi_8}, {q2, pi_8}, {q2, -pi_8}, {q2, pi_8}};
    const Qubits between[] = {{q0, q1}, {q0, q1}, {q1, q2}, {q0, q2}, {q1, q2}, {q0, q2}};
    for (size_t i = 0; i < 7; ++i) {
        step("H", {q3});
        step("CP", {triples[i].control, q3}, {triples[i].angle});
        step("H", {q3});
        if (i < 6)
            step("CNOT", between[i]);
    }
}

void c3x(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2), q3 = q.at(3);
    step("H", {q3});
    step("P", {q0}, {pi_8});
    step("P", {q1}, {pi_8});
    step("P", {q2}, {pi_8});
    step("P", {q3}, {pi_8});
    step("CNOT", {q0, q1});
    step("P", {q1}, {-pi_8});
    step("CNOT", {q0, q1});
    step("CNOT", {q1, q2});
    step("P", {q2}, {-pi_8});
    step("CNOT", {q0, q2});
    step("P", {q2}, {pi_8});
    step("CNOT", {q1, q2});
    step("P", {q2}, {-pi_8});
    step("CNOT", {q0, q2});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_8});
    step("CNOT", {q1, q3});
    step("P", {q3}, {pi_8});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_8});
    step("CNOT", {q0, q3});
    step("P", {q3}, {pi_8});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_8});
    step("CNOT", {q1, q3});
    step("P", {q3}, {pi_8});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_8});
    step("CNOT", {q0, q3});
    step("H", {q3});
}

void c4x(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2), q3 = q.at(3), q4 = q.at(4);
    step("H", {q4});
    step("CP", {q3, q4}, {pi_2});
    step("H", {q4});
    step("C3X", {q0, q1, q2, q3});
    step("H", {q4});
    step("CP", {q3, q4}, {-pi_2});
    step("H", {q4});
    step("C3X", {q0, q1, q2, q3});
    step("C3SQRTX", {q0, q1, q2, q4});
}

void rccx(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2);
    step("U2", {q2}, {0, pi});
    step("P", {q2}, {pi_4});
    step("CNOT", {q1, q2});
    step("P", {q2}, {-pi_4});
    step("CNOT", {q0, q2});
    step("P", {q2}, {pi_4});
    step("CNOT", {q1, q2});
    step("P", {q2}, {-pi_4});
    step("U2", {q2}, {0, pi});
}

void rc3x(Steps& step, const Qubits& q, const Params&)
{
    const size_t q0 = q.at(0), q1 = q.at(1), q2 = q.at(2), q3 = q.at(3);
    step("U2", {q3}, {0, pi});
    step("P", {q3}, {pi_4});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_4});
    step("U2", {q3}, {0, pi});
    step("CNOT", {q0, q3});
    step("P", {q3}, {pi_4});
    step("CNOT", {q1, q3});
    step("P", {q3}, {-pi_4});
    step("CNOT", {q0, q3});
    step("P", {q3}, {pi_4});
    step("CNOT", {q1, q3});
    step("P", {q3}, {-pi_4});
    step("U2", {q3}, {0, pi});
    step("P", {q3}, {pi_4});
    step("CNOT", {q2, q3});
    step("P", {q3}, {-pi_4});
    step("U2", {q3}, {0, pi});
}

void tdg(Steps& step, const Qubits& q, const Params&)
{
    step("P", q, {-pi_4});
}

struct CompositeRow {
    Expansion expand;
    std::vector<const char*> names;
};

const std::vector<CompositeRow>& composite_rows()
{
    static const std::vector<CompositeRow> rows = {
        {sx, {"SX", "sx"}},
        {sxdg, {"SXDG", "SXdg", "sxdg"}},
        {dcx, {"DCX", "dcx"}},
        {cs, {"CS", "cs"}},
        {csdg, {"CSDG", "csdg", "CSdg"}},
        {csx, {"CSX", "csx"}},
        {ccz, {"CCZ", "ccz"}},
        {ecr, {"ECR", "ecr"}},
        {r, {"R", "r"}},
        {xx_minus_yy, {"XXMinusYY", "xx_minus_yy"}},
        {xx_plus_yy, {"XXPlusYY", "xx_plus_yy"}},
        {v, {"V", "v"}},
        {w, {"W", "w"}},
        {ch, {"CH", "ch"}},
        {cswap, {"CSWAP", "cswap"}},
        {cu3, {"CU3", "cu3"}},
        {cy, {"CY", "cy"}},
        {c3sqrtx, {"C3SQRTX", "c3sqrtx"}},
        {c3x, {"C3X", "c3x"}},
        {c4x, {"C4X", "c4x"}},
        {rccx, {"RCCX", "rccx"}},
        {rc3x, {"RC3X", "rc3x"}},
        {tdg, {"TDG", "tdg", "Tdg"}},
    };
    return rows;
}

} // namespace

void QProgNodeCollector::register_composite_gate_creators()
{
    for (const auto& row : composite_rows()) {
        const GateCreator creator = [this, expand = row.expand](const Qubits& qubits, const Params& params) {
            Steps steps(*this);
            expand(steps, qubits, params);
        };
        for (const char* name : row.names)
            m_create_gate_funs.emplace(name, creator);
    }
}

} // namespace ZorvexCompiler
