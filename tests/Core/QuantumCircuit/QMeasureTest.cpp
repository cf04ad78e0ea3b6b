/*
 * Checks QMeasure's qubit, its cbit index and its read-out table: the 2 by 2 identity until an
 * error table is set, and a set table is kept by copies.
 */
#include "Core/QuantumCircuit/QMeasure.h"

#include <gtest/gtest.h>

namespace {

using Zorvex3::QMeasure;

TEST(QMeasure, NewMeasurementReportsTrueOutcome)
{
    const QMeasure measure(5, 2);
    EXPECT_EQ(measure.qubits(), (std::vector<size_t>{5}));
    EXPECT_EQ(measure.get_qubit(), 5U);
    EXPECT_EQ(measure.get_cbit().m_index, 2U);
    EXPECT_EQ(measure.get_read_out_probs(), (std::vector<std::vector<double>>{{1.0, 0.0}, {0.0, 1.0}}));
}

TEST(QMeasure, ReadOutErrorIsStoredAndCopied)
{
    QMeasure measure(0, 0);
    const std::vector<std::vector<double>> table{{0.9, 0.1}, {0.2, 0.8}};
    measure.set_read_out_error(table);
    const QMeasure copy = measure;
    EXPECT_EQ(measure.get_read_out_probs(), table);
    EXPECT_EQ(copy.get_read_out_probs(), table);
}

} // namespace
