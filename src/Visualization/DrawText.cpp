// Writing a program or a circuit to a stream draws its circuit text picture.
#include <ostream>

#include "Core/QuantumCircuit/ZorvexOptions.h"
#include "Visualization/DrawPicture.h"

namespace Zorvex3 {

namespace {

/// The display options as one call reads them. A missing key reads as 0 and
/// is added to the options with that value.
struct DisplayOptions {
    bool param_show;
    unsigned int line_width;
};

DisplayOptions read_display_options()
{
    auto& options = ZorvexOptions::cout_options;
    const bool param_show = options["param_show"] != 0;
    // A negative width becomes a huge unsigned one, which never wraps.
    const auto line_width = static_cast<unsigned int>(options["linewidth"]);
    return {param_show, line_width};
}

/// Every nested circuit and program is drawn as its gates.
std::map<std::string, int> all_gates_layering()
{
    return {{"all", 1}};
}

/// A picture needs a wire even when nothing is drawn on it.
std::vector<size_t> at_least_qubit_zero(std::vector<size_t> qubits)
{
    if (qubits.empty())
        qubits.push_back(0);
    return qubits;
}

std::string drawn(DrawPicture& picture, const std::vector<size_t>& qubits, const std::vector<size_t>& cbits)
{
    picture.init(qubits, cbits);
    picture.draw_by_layer();
    return picture.present("");
}

} // namespace

std::ostream& operator<<(std::ostream& out, const QProg& prog)
{
    const auto options = read_display_options();
    DrawPicture picture(prog.flatten(), all_gates_layering(), options.line_width);
    picture.set_param_show(options.param_show);
    // The wires come from the program as given: flattening does not change
    // which qubits and classical bits it uses.
    const auto qubits = at_least_qubit_zero(prog.qubits());
    const auto cbits = prog.cbits();
    return out << drawn(picture, qubits, cbits);
}

std::ostream& operator<<(std::ostream& out, const QCircuit& circuit)
{
    const auto options = read_display_options();
    QCircuit gates_only;
    for (const auto& gate : circuit.gate_operations(false))
        gates_only << gate;
    DrawPicture picture(gates_only, all_gates_layering(), options.line_width);
    picture.set_param_show(options.param_show);
    auto qubits = circuit.qubits();
    const auto controls = circuit.control_qubits();
    qubits.insert(qubits.end(), controls.begin(), controls.end());
    qubits = at_least_qubit_zero(std::move(qubits));
    return out << drawn(picture, qubits, qubits);
}

} // namespace Zorvex3
