/*
 * Checks `QuantumRegister` construction and `NameGenerator`'s numbered names. An unnamed register
 * takes the next number from a shared counter, while a named one keeps its name and qubit list and
 * takes no number. Counters are kept per prefix and must stay distinct under concurrent callers.
 * Building a `QProg` or `QCircuit` also draws from the register counter, so checks compare numbers
 * relative to a probe rather than absolute values.
 */
#include "Core/QuantumCircuit/QuantumRegister.h"
#include "Core/QuantumCircuit/NameGenerator.h"
#include "Core/QuantumCircuit/QCircuit.h"
#include "Core/QuantumCircuit/QProg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace {

using Zorvex3::NameGenerator;
using Zorvex3::QuantumRegister;

/// The number at the end of a generated name ("QCircuit_12" -> 12).
long trailing_number(const std::string& name, const std::string& prefix)
{
    // The name must start with the prefix; `stol` then reads the digits after it.
    EXPECT_EQ(name.rfind(prefix, 0), 0U) << name;
    return std::stol(name.substr(prefix.size()));
}

TEST(QuantumRegister, UnnamedRegisterTakesNextNumberAndCountingQubits)
{
    // An empty name draws a number, and an empty qubit list with size 3 gives qubits 0, 1, 2.
    // Consecutive unnamed registers get consecutive numbers.
    const QuantumRegister first(3, "", {});
    const QuantumRegister second(0, "", {});
    const long n = trailing_number(first.m_name, "QuantumRegister");
    EXPECT_EQ(trailing_number(second.m_name, "QuantumRegister"), n + 1);
    EXPECT_EQ(first.m_qubits, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(first.m_size, 3);
    EXPECT_FALSE(first.m_cache_valid);
    EXPECT_EQ(first.m_scanned_ops, 0U);
}

TEST(QuantumRegister, NamedRegisterKeepsQubitsAndConsumesNoNumber)
{
    const QuantumRegister before;
    // Named registers between two unnamed ones leave the counter alone, so `after` is exactly one
    // past `before`. Repeated qubits {4, 4} are kept.
    const QuantumRegister named(2, "q", {5, 7});
    const QuantumRegister repeated(2, "r", {4, 4});
    const QuantumRegister after;
    EXPECT_EQ(named.m_name, "q");
    EXPECT_EQ(named.m_qubits, (std::vector<size_t>{5, 7}));
    EXPECT_EQ(repeated.m_qubits, (std::vector<size_t>{4, 4}));
    EXPECT_EQ(trailing_number(after.m_name, "QuantumRegister"), trailing_number(before.m_name, "QuantumRegister") + 1);
}

TEST(QuantumRegister, RefusesQubitListOfWrongLength)
{
    // Any mismatch between size and a given qubit list is refused, including size -1 with one
    // qubit.
    for (const auto& [size, qubits] :
         std::vector<std::pair<int, std::vector<size_t>>>{{0, {1}}, {3, {0, 1}}, {-1, {1}}}) {
        try {
            QuantumRegister(size, "q", qubits);
            FAIL() << "accepted size " << size;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "error number of qubits provided.");
        }
    }
    // A negative size with no qubit list fails differently, with `invalid_argument`.
    EXPECT_THROW(QuantumRegister(-1, "", {}), std::invalid_argument);
}

TEST(NameGenerator, CountsPerPrefix)
{
    // Each prefix counts from 0 by itself. The prefixes are used nowhere else, so the first call
    // sees 0.
    const auto a = NameGenerator::get_unique_name("TestPrefixA");
    const auto b = NameGenerator::get_unique_name("TestPrefixA");
    const auto c = NameGenerator::get_unique_name("TestPrefixB");
    EXPECT_EQ(a, "TestPrefixA_0");
    EXPECT_EQ(b, "TestPrefixA_1");
    EXPECT_EQ(c, "TestPrefixB_0");
}

TEST(NameGenerator, ConcurrentCallersGetDistinctNames)
{
    constexpr int threads = 8;
    constexpr int per_thread = 200;
    // Each thread writes only its own vector, so gathering the names afterwards needs no locking.
    std::vector<std::vector<std::string>> names(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&names, t] {
            for (int i = 0; i < per_thread; ++i) {
                names[t].push_back(NameGenerator::get_unique_name("Concurrent"));
                names[t].push_back(QuantumRegister().m_name);
            }
        });
    for (auto& worker : workers)
        worker.join();
    std::set<std::string> distinct;
    for (const auto& list : names)
        distinct.insert(list.begin(), list.end());
    // All 8 × 200 × 2 = 3200 names must differ; any repeat from a race would shrink the set.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(2 * threads * per_thread));
}

TEST(NameGenerator, RegisterNumbersContinueAcrossOwners)
{
    // A program takes one unnamed register; the circuit built next takes the
    // following number.
    const QuantumRegister probe;
    const Zorvex3::QProg program;
    const Zorvex3::QCircuit circuit;
    const long before = trailing_number(probe.m_name, "QuantumRegister");
    const QuantumRegister after;
    EXPECT_EQ(trailing_number(after.m_name, "QuantumRegister"), before + 3);
    // Circuit names have their own counter, which advances by one per circuit.
    EXPECT_EQ(trailing_number(Zorvex3::QCircuit().name(), "QCircuit_"),
              trailing_number(circuit.name(), "QCircuit_") + 1);
}

} // namespace
