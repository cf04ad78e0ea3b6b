#pragma once
// This process's use of the GPU device table (GpuUsedTable): one attachment
// per process, a robust lock with a bounded wait, taking and returning devices,
// and the cleanup that a fatal signal runs. Devices and user counts that a
// process killed outright left behind are recovered through the kernel's
// bookkeeping: per-device locks (DeviceLocks) and the segment's attachment count.
#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

#include "Core/QuantumMachine/GPUQVM/DeviceLocks.h"
#include "Core/QuantumMachine/GPUQVM/GpuUsedTable.h"

namespace QCuda {

/// Every wait on the device table, bounded, in one place. The defaults are the
/// designed values; tests shorten them with TableWaits::set.
struct TableWaits {
    std::chrono::milliseconds lock{10000};   ///< for the table lock
    std::chrono::milliseconds device{60000}; ///< for a device another process returns
    std::chrono::milliseconds ready{10000};  ///< for the process that created the table to set it up
    std::chrono::microseconds poll{1000};    ///< between looks while waiting

    static const TableWaits& get();
    static void set(const TableWaits& waits);
    static void reset();
};

/// The key of the table: kDeviceTableKey unless set_table_key chose another
/// (tests use keys of their own so that they never touch the real table).
int table_key();
void set_table_key(int key);

class DeviceTable {
public:
    static DeviceTable& instance();

    /// Holds the table lock for its life. A lock whose holder died is taken
    /// over; a lock not obtained within TableWaits::lock throws.
    class Guard {
    public:
        explicit Guard(GpuUsedTable& table);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        GpuUsedTable& m_table;
        sigset_t m_previous_mask;
    };

    /// Attaches once per process: finds the segment, or creates it (mode 0600),
    /// sets up its lock and fills its slots for `device_count` devices; opens
    /// the table's device locks, counts this process as a user (first counting
    /// out users that are no longer attached) and arranges that a fatal signal
    /// returns its devices. Later calls do nothing.
    void attach(int device_count);
    bool attached() const { return m_used != nullptr; }
    /// Returns this process's devices, counts it out and detaches; the last
    /// live user removes the segment and its lock file. Never throws.
    void detach() noexcept;

    /// The attached table; only valid while attached.
    GpuUsedTable& table() { return *m_used; }

    /// Under the lock: marks free again every device below `device_count` that
    /// is taken while no live process holds its lock (its holder was killed).
    void return_abandoned(int device_count);
    /// Under the lock: whether a device below `device_count` is free (slot_free).
    bool any_free(int device_count) const;
    /// Under the lock: whether device `id` is free (and no ending process still holds it).
    bool slot_free(int id) const;
    /// Under the lock: makes a free device this process's, holding its lock.
    void take(int id);
    /// The devices this process holds, in taking order.
    const std::vector<int>& held() const { return m_held; }
    bool holds(int id) const;

    /// For a fatal-signal handler: returns this process's devices and counts it
    /// out, with atomic operations only (no lock, no allocation).
    static void release_on_signal(int signal);

private:
    DeviceTable() = default;
    void return_held() noexcept;

    ShmHandle m_share;
    GpuUsedTable* m_used = nullptr;
    std::optional<DeviceLocks> m_locks;
    std::vector<int> m_held;
};

} // namespace QCuda
