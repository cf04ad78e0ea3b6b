#pragma once
// Handlers that act on one operation of a layer, chosen by its kind.
#include <cstddef>
#include <vector>

#include "Core/QuantumCircuit/QProg.h"

namespace Zorvex3 {

class DrawPicture;

template <typename Node> class AbstractHandleNodes {
public:
    virtual void handle_measure_node(Node node) = 0;
    virtual void handle_gate_node(Node node) = 0;
    virtual void handle_circuit_node(Node node) = 0;
    virtual void handle_prog_node(Node node) = 0;
    /// Calls the handler of the kind; Kraus nodes and unknown kinds are left alone.
    virtual void handle_work(QProgNodeType kind, Node node)
    {
        switch (kind) {
        case GATE_NODE:
            handle_gate_node(node);
            break;
        case CIRCUIT_NODE:
            handle_circuit_node(node);
            break;
        case MEASURE_NODE:
            handle_measure_node(node);
            break;
        case PROG_NODE:
            handle_prog_node(node);
            break;
        default:
            break;
        }
    }

protected:
    // Handlers are used by their own type only, never deleted through this base.
    ~AbstractHandleNodes() = default;
};

/// Draws each operation on the picture in the shape its kind and gate type ask for.
/// An operation of another kind than the handler's throws std::bad_variant_access
/// "Unexpected index".
class DrawByLayer final : public AbstractHandleNodes<QProgOperation&> {
public:
    explicit DrawByLayer(DrawPicture& picture) : m_picture(&picture) {}

    void handle_measure_node(QProgOperation& node) override;
    void handle_gate_node(QProgOperation& node) override;
    void handle_circuit_node(QProgOperation& node) override;
    void handle_prog_node(QProgOperation& node) override;

private:
    DrawPicture* m_picture;
};

/// Collects the qubits of each operation: a gate's or circuit's qubits() then
/// its control_qubits() (controls thus appear twice), a measurement's qubit, a
/// program's qubits().
class GetUsedQubits final : public AbstractHandleNodes<QProgOperation&> {
public:
    explicit GetUsedQubits(std::vector<size_t>& qubits) : m_qubits(qubits) {}

    void handle_measure_node(QProgOperation& node) override;
    void handle_gate_node(QProgOperation& node) override;
    void handle_circuit_node(QProgOperation& node) override;
    void handle_prog_node(QProgOperation& node) override;

private:
    std::vector<size_t>& m_qubits;
};

} // namespace Zorvex3
