#pragma once
// What the GPU engine's tests share: simulated devices of the host back end,
// the test's own device table and a look into it.
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/QuantumMachine/GPUQVM/GpuUsedTable.h"
#include "Core/QuantumMachine/GPUQVM/HostPlatform.h"

namespace gpu_test {

/// Bytes of n amplitudes.
constexpr size_t amplitude_bytes(size_t n)
{
    return n * 16;
}

/// The device table key of this test process (set for the engine before any
/// test runs, so that tests never touch the real table; forked children share it).
int test_table_key();

/// What a call gives: its result, or the text it throws.
inline std::string outcome_of(const std::function<std::string()>& call)
{
    try {
        return call();
    } catch (const std::exception& error) {
        return error.what();
    }
}

/// Makes simulated devices with these budgets the current platform for the
/// fixture's life, with short table waits; the default returns afterwards.
class HostDevices {
public:
    explicit HostDevices(std::vector<size_t> budgets);
    ~HostDevices();
    HostDevices(const HostDevices&) = delete;
    HostDevices& operator=(const HostDevices&) = delete;

    QCuda::HostPlatform& platform() { return *m_platform; }

private:
    std::shared_ptr<QCuda::HostPlatform> m_platform;
};

/// Removes the test table and its lock file when a child that died without
/// returning left them behind.
struct RemoveTableAfterwards {
    ~RemoveTableAfterwards();
};

/// The table's fields as they are now, read through an attachment of the
/// test's own that counts as no user.
struct TableView {
    std::int32_t free = 0;
    std::uint8_t ready = 0;
    std::int64_t users = 0;
    std::vector<std::int32_t> slots;
    unsigned mode = 0; ///< the segment's permission bits
};

/// The test table now, or nothing when no segment exists.
std::optional<TableView> read_table();

/// Holds an attachment of the test table open (so it survives its users) and reads it.
class TablePeek {
public:
    TablePeek();
    ~TablePeek();
    TablePeek(const TablePeek&) = delete;
    TablePeek& operator=(const TablePeek&) = delete;
    bool attached() const { return m_table != nullptr; }
    TableView view() const;
    QCuda::GpuUsedTable* table() const { return m_table; }

private:
    QCuda::GpuUsedTable* m_table = nullptr;
    int m_id = -1;
};

} // namespace gpu_test
