// The builder's single-gate creators: one gate of the circuit model per name,
// under the spellings program texts use, and the name-to-kind lookup.
#include <map>
#include <string>
#include <vector>

#include "Compiler/BuildQProg.h"
#include "Core/QuantumCircuit/QuantumGate/QGateFactory.h"

namespace ZorvexCompiler {

namespace {

/// The gate the circuit model makes, and every name it is made under.
struct SingleGateRow {
    const char* created;
    std::vector<const char*> names;
};

const std::vector<SingleGateRow>& single_gate_rows()
{
    static const std::vector<SingleGateRow> rows = {
        {"I", {"I", "i", "id", "U0", "u0"}},
        {"H", {"H", "h"}},
        {"X", {"X", "x"}},
        {"X1", {"X1", "x1"}},
        {"Y", {"Y", "y"}},
        {"Y1", {"Y1", "y1"}},
        {"Z", {"Z", "z"}},
        {"Z1", {"Z1", "z1"}},
        {"S", {"S", "s"}},
        {"T", {"T", "t"}},
        {"CNOT", {"CNOT", "cnot", "CX", "cx"}},
        {"CZ", {"CZ", "cz"}},
        {"SWAP", {"SWAP", "swap"}},
        {"ISWAP", {"ISWAP", "iswap"}},
        {"P", {"P", "p", "phase", "PHASE"}},
        {"RX", {"RX", "rx"}},
        {"RY", {"RY", "ry"}},
        {"RZ", {"RZ", "rz"}},
        {"RXX", {"RXX", "rxx"}},
        {"RYY", {"RYY", "ryy"}},
        {"RZZ", {"RZZ", "rzz"}},
        {"RZX", {"RZX", "rzx"}},
        // An X gate with the first two qubits as controls, not a TOFFOLI kind.
        {"TOFFOLI", {"TOFFOLI", "toffoli", "CCX", "ccx"}},
        {"U1", {"U1", "u1"}},
        {"U2", {"U2", "u2"}},
        {"RPHI", {"RPHI", "RPhi"}},
        {"U3", {"U3", "u3"}},
        {"U4", {"U4", "u4"}},
        {"CP", {"CP", "cp", "CU1", "cu1", "cphase", "CPHASE", "CR", "cr"}},
        {"CU", {"CU", "cu"}},
        {"SQISWAP", {"SQISWAP"}},
        {"ECHO", {"ECHO"}},
        {"IDLE", {"IDLE"}},
        // A rotation on the second qubit controlled by the first.
        {"CRX", {"CRX", "crx"}},
        {"CRY", {"CRY", "cry"}},
        {"CRZ", {"CRZ", "crz"}},
    };
    return rows;
}

/// The inverse of S as the phase gate P(-pi/2); the parameters given are not read.
const std::vector<const char*> sdg_names = {"SDG", "sdg", "Sdg"};
const std::vector<double> sdg_params = {-1.5707963267948966};

} // namespace

void QProgNodeCollector::register_single_gate_creators()
{
    for (const auto& row : single_gate_rows()) {
        // The circuit model's maker is found once, not at every gate.
        const Zorvex3::GateMaker* maker = Zorvex3::find_gate_maker(row.created);
        const GateCreator creator = [this, maker](const std::vector<size_t>& qubits,
                                                  const std::vector<double>& params) {
            get_nodes().emplace_back(Zorvex3::create_gate(*maker, qubits, params));
        };
        for (const char* name : row.names)
            m_create_gate_funs.emplace(name, creator);
    }
    const GateCreator sdg = [this](const std::vector<size_t>& qubits, const std::vector<double>&) {
        get_nodes().emplace_back(Zorvex3::create_gate("P", qubits, sdg_params));
    };
    for (const char* name : sdg_names)
        m_create_gate_funs.emplace(name, sdg);
}

Zorvex3::GateType QProgNodeCollector::get_gate_type_by_name(std::string name)
{
    using namespace Zorvex3;
    // CRX, CRY and CRZ answer the unnamed singly-controlled kinds of RX, RY
    // and RZ; RZ itself, ECHO and MS are not listed and answer GATE_NOP.
    static const std::map<std::string, GateType> kinds = {
        {"GATE_NOP", GATE_NOP},
        {"GATE_UNDEFINED", GATE_UNDEFINED},
        {"P0", P0},
        {"P1", P1},
        {"P00", P00},
        {"P11", P11},
        {"I", I},
        {"X", X},
        {"Y", Y},
        {"Z", Z},
        {"X1", X1},
        {"Y1", Y1},
        {"Z1", Z1},
        {"H", H},
        {"T", T},
        {"S", S},
        {"P", P},
        {"RX", RX},
        {"RY", RY},
        {"CRX", static_cast<GateType>(48)},
        {"CRY", static_cast<GateType>(49)},
        {"CRZ", static_cast<GateType>(50)},
        {"U1", U1},
        {"U2", U2},
        {"U3", U3},
        {"U4", U4},
        {"CU", CU},
        {"CNOT", CNOT},
        {"CZ", CZ},
        {"CP", CP},
        {"RXX", RXX},
        {"RYY", RYY},
        {"RZZ", RZZ},
        {"RZX", RZX},
        {"ISWAP", ISWAP},
        {"SQISWAP", SQISWAP},
        {"SWAP", SWAP},
        {"ORACLE", ORACLE},
        {"TOFFOLI", TOFFOLI},
        {"BARRIER", BARRIER},
        {"IDLE", IDLE},
        {"RPHI", RPHI},
        {"RPhi", RPHI},
        {"rphi", RPHI},
    };
    const auto found = kinds.find(name);
    return found == kinds.end() ? GATE_NOP : found->second;
}

} // namespace ZorvexCompiler
