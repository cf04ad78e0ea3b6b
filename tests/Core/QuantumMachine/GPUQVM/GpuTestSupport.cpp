/*
 * Gives each test process a shared-memory device table of its own and the fixtures built around
 * it. At static initialisation a key is made from the pid, any unattached segment under that key
 * is removed, and the key is handed to the engine. HostDevices installs a simulated host platform
 * and short table waits for its lifetime. RemoveTableAfterwards deletes the segment and its lock
 * file. TablePeek attaches to the segment and copies its fields, and read_table wraps it for a
 * one-off read.
 */
#include "GpuTestSupport.h"

#if ZORVEX_GPU_ENGINE

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include "Core/QuantumMachine/GPUQVM/DeviceLocks.h"
#include "Core/QuantumMachine/GPUQVM/DeviceTable.h"

namespace gpu_test {
namespace {

/// A key of this process alone: the pid fits in 22 bits.
int key_of_this_process()
{
    return 0x40000000 | static_cast<int>(::getpid());
}

/// Every test of the GPU engine uses a table of its own process; a segment
/// that a dead process with the same pid left behind is removed first.
const int g_test_key = [] {
    // shmget with size 0 and no flags only looks up an existing segment; it creates nothing.
    const int key = key_of_this_process();
    const int id = shmget(key, 0, 0);
    struct shmid_ds info {};
    // Removal happens only when no process is attached, so a segment a live process still uses is
    // left in place.
    if (id >= 0 && shmctl(id, IPC_STAT, &info) == 0 && info.shm_nattch == 0)
        shmctl(id, IPC_RMID, nullptr);
    // The key is registered with the engine during static initialisation, so the engine's table
    // calls use it.
    QCuda::set_table_key(key);
    return key;
}();

} // namespace

int test_table_key()
{
    return g_test_key;
}

HostDevices::HostDevices(std::vector<size_t> budgets)
    : m_platform(std::make_shared<QCuda::HostPlatform>(std::move(budgets)))
{
    QCuda::use_platform(m_platform);
    // All three waits are 200 ms and the poll is 200 µs, so a test that meets a held lock or a
    // busy device fails within a fraction of a second.
    QCuda::TableWaits waits;
    waits.lock = std::chrono::milliseconds(200);
    waits.device = std::chrono::milliseconds(200);
    waits.ready = std::chrono::milliseconds(200);
    waits.poll = std::chrono::microseconds(200);
    QCuda::TableWaits::set(waits);
}

HostDevices::~HostDevices()
{
    // Teardown mirrors the constructor: the platform is cleared first, then the waits return to
    // their defaults.
    QCuda::use_platform(nullptr);
    QCuda::TableWaits::reset();
}

RemoveTableAfterwards::~RemoveTableAfterwards()
{
    const int id = shmget(test_table_key(), 0, 0);
    // IPC_RMID only marks the segment; the system frees it once the last attachment is detached.
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
    // Any failure of unlink, such as a missing lock file, is ignored.
    unlink(QCuda::device_lock_path(test_table_key()).c_str());
}

TablePeek::TablePeek()
{
    m_id = shmget(test_table_key(), 0, 0);
    if (m_id < 0)
        return;
    void* address = shmat(m_id, nullptr, 0);
    // shmat reports failure as (void*)-1. In that case m_table stays null and attached() is false.
    if (address != reinterpret_cast<void*>(-1))
        m_table = static_cast<QCuda::GpuUsedTable*>(address);
}

TablePeek::~TablePeek()
{
    if (m_table != nullptr)
        shmdt(m_table);
}

TableView TablePeek::view() const
{
    TableView view;
    // view() dereferences m_table without a check, so callers need attached() to be true.
    view.free = __atomic_load_n(&m_table->free, __ATOMIC_ACQUIRE);
    view.ready = __atomic_load_n(&m_table->ready, __ATOMIC_ACQUIRE);
    view.users = __atomic_load_n(&m_table->users, __ATOMIC_ACQUIRE);
    for (const auto& slot : m_table->slots)
        view.slots.push_back(__atomic_load_n(&slot, __ATOMIC_ACQUIRE));
    struct shmid_ds info {};
    if (shmctl(m_id, IPC_STAT, &info) == 0)
        view.mode = info.shm_perm.mode & 0777;
    return view;
}

std::optional<TableView> read_table()
{
    // The peek detaches when this function returns, after the fields have been copied into the
    // view.
    TablePeek peek;
    if (!peek.attached())
        return std::nullopt;
    return peek.view();
}

} // namespace gpu_test

#endif
