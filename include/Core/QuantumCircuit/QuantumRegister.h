#pragma once
// A named list of qubit indices. Circuits and programs keep one as the cache of
// the qubits their operations touch: the owner fills the list, raises the size
// and sets the flags; the register itself only builds its initial state.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Utils/ErrorReport.h"

namespace Zorvex3 {

class QuantumRegister {
public:
    /// A register of `size` qubits. Without a name it is named "QuantumRegister"
    /// followed by the next number of the process-wide unnamed-register counter;
    /// without qubits it holds 0 .. size-1, else exactly the qubits given, whose
    /// count must then equal `size`.
    QuantumRegister(int size, std::string name, std::vector<size_t> qubits)
    {
        if (!qubits.empty() && (size < 0 || qubits.size() != static_cast<size_t>(size)))
            ZORVEX_THROW(std::runtime_error, "error number of qubits provided.");
        if (size < 0)
            ZORVEX_THROW(std::invalid_argument, "negative size of quantum register: " << size);
        m_name = std::move(name);
        m_size = size;
        if (m_name.empty())
            m_name = "QuantumRegister" + std::to_string(next_instances_counter());
        if (qubits.empty()) {
            m_qubits.reserve(static_cast<size_t>(size));
            for (size_t q = 0; q < static_cast<size_t>(size); ++q)
                m_qubits.push_back(q);
        } else {
            m_qubits = std::move(qubits);
        }
    }

    QuantumRegister() : QuantumRegister(0, "", {}) {}

    /// The number the next unnamed register takes; fetched and incremented in
    /// one atomic step, without a lock.
    static unsigned long next_instances_counter()
    {
        static std::atomic<unsigned long> counter{0};
        return counter.fetch_add(1);
    }

    std::string m_name;
    std::int64_t m_size = 0;
    std::vector<size_t> m_qubits;
    bool m_cache_valid = false;
    size_t m_scanned_ops = 0;
};

} // namespace Zorvex3
