#include "Core/QuantumMachine/GPUQVM/DeviceTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/ipc.h>
#include <sys/shm.h>

#include "Utils/EndingSignals.h"

namespace QCuda {
namespace {

// Table fields are shared with other processes and with this process's signal
// handler: every access is atomic.
template <typename T> T load(const T& field)
{
    return __atomic_load_n(&field, __ATOMIC_ACQUIRE);
}
template <typename T> void store(T& field, T value)
{
    __atomic_store_n(&field, value, __ATOMIC_RELEASE);
}
template <typename T> T add(T& field, T delta)
{
    return __atomic_add_fetch(&field, delta, __ATOMIC_ACQ_REL);
}

struct WaitsState {
    std::mutex mutex;
    TableWaits waits;
};

WaitsState& waits_state()
{
    static WaitsState state;
    return state;
}

std::atomic<int> g_key{kDeviceTableKey};

// What the signal handler needs, readable without a lock.
std::atomic<GpuUsedTable*> g_table{nullptr};
std::atomic<int> g_segment{-1};
std::atomic<bool> g_counted{false};
std::array<std::atomic<bool>, kTableSlots> g_held{};

constexpr mode_t kOwnerOnly = 0600;

[[noreturn]] void fail(const std::string& message)
{
    throw std::runtime_error(message);
}

void remove_segment(int id)
{
    shmctl(id, IPC_RMID, nullptr);
}

bool marked_for_removal(int id)
{
    struct shmid_ds info {};
    return shmctl(id, IPC_STAT, &info) != 0 || (info.shm_perm.mode & SHM_DEST) != 0;
}

/// Processes attached to the segment, as the kernel counts them: a process
/// that ends, however it ends, is no longer counted.
long attachments(int id)
{
    struct shmid_ds info {};
    return shmctl(id, IPC_STAT, &info) == 0 ? static_cast<long>(info.shm_nattch) : -1;
}

/// Counts this process in. A user killed outright is never counted out; every
/// live user is attached, so the kernel's count of the others bounds the live
/// users, and any excess is dropped first.
void count_in(GpuUsedTable& table, int id)
{
    const std::int64_t others = attachments(id) - 1;
    std::int64_t users = load(table.users);
    while (others >= 0 && users > others &&
           !__atomic_compare_exchange_n(&table.users, &users, others, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    }
    add(table.users, std::int64_t{1});
}

/// After this process counted itself out: whether no other live user remains,
/// either by the count or because this process is the segment's only attachment.
bool no_other_live_user(const GpuUsedTable& table, int id)
{
    return load(table.users) <= 0 || attachments(id) == 1;
}

/// The creating process sets the lock up and fills the slots before any other
/// process may use the table: others wait until ready is 1.
void set_up(GpuUsedTable& table, int device_count)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&table.lock, &attributes);
    pthread_mutexattr_destroy(&attributes);

    const int count = std::min(device_count, kTableSlots);
    for (int i = 0; i < kTableSlots; ++i)
        store(table.slots[i], i < count ? i : -1);
    store(table.free, count);
    store(table.ready, std::uint8_t{1});
}

bool wait_ready(const GpuUsedTable& table, std::chrono::steady_clock::time_point deadline)
{
    while (load(table.ready) != 1) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(TableWaits::get().poll);
    }
    return true;
}

timespec realtime_after(std::chrono::milliseconds wait)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto total = std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) + wait;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total);
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(seconds.count());
    deadline.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(total - seconds).count());
    return deadline;
}

/// SIGTERM is held back while this thread holds the lock, so this process's
/// own handler never meets the table half-updated by this thread.
sigset_t termination_set()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

// ---- waits and key ----------------------------------------------------------

const TableWaits& TableWaits::get()
{
    return waits_state().waits;
}

void TableWaits::set(const TableWaits& waits)
{
    auto& state = waits_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.waits = waits;
}

void TableWaits::reset()
{
    set(TableWaits{});
}

int table_key()
{
    return g_key.load();
}

void set_table_key(int key)
{
    g_key.store(key);
}

// ---- the lock ---------------------------------------------------------------

DeviceTable::Guard::Guard(GpuUsedTable& table) : m_table(table)
{
    const sigset_t held_back = termination_set();
    pthread_sigmask(SIG_BLOCK, &held_back, &m_previous_mask);
    const timespec deadline = realtime_after(TableWaits::get().lock);
    const int result = pthread_mutex_timedlock(&m_table.lock, &deadline);
    if (result == EOWNERDEAD) {
        // The holder died inside the lock. Every table update is a single
        // atomic store or addition, so the table is whole: carry on.
        pthread_mutex_consistent(&m_table.lock);
        return;
    }
    if (result != 0) {
        pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
        fail(result == ETIMEDOUT ? "shared memory error:lock timed out" : "shared memory error:lock");
    }
}

DeviceTable::Guard::~Guard()
{
    pthread_mutex_unlock(&m_table.lock);
    pthread_sigmask(SIG_SETMASK, &m_previous_mask, nullptr);
}

// ---- attaching ----------------------------------------------------------------

DeviceTable& DeviceTable::instance()
{
    static DeviceTable table;
    return table;
}

void DeviceTable::attach(int device_count)
{
    if (m_used != nullptr)
        return;
    const int key = table_key();
    auto deadline = std::chrono::steady_clock::now() + TableWaits::get().ready;
    for (;;) {
        if (std::chrono::steady_clock::now() >= deadline)
            fail("shared memory error:table not ready");
        bool created = false;
        int id = shmget(key, sizeof(GpuUsedTable), 0);
        if (id < 0) {
            if (errno != ENOENT)
                fail("shared memory error:shmget");
            id = shmget(key, sizeof(GpuUsedTable), IPC_CREAT | IPC_EXCL | kOwnerOnly);
            if (id < 0 && errno == EEXIST)
                continue; // another process created it just now
            if (id < 0)
                fail("shared memory error:shmget");
            created = true;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1))
            fail(created ? "shared memory error:shmat error" : "shared memory error:shmat");
        auto* table = static_cast<GpuUsedTable*>(address);

        if (created) {
            set_up(*table, device_count);
        } else if (!wait_ready(*table, deadline)) {
            // A table nobody else is attached to was left by a creator that
            // died before setting it up: remove it and make a new one.
            const bool abandoned = attachments(id) == 1;
            if (abandoned)
                remove_segment(id);
            shmdt(address);
            if (!abandoned)
                fail("shared memory error:table not ready");
            deadline = std::chrono::steady_clock::now() + TableWaits::get().ready;
            continue;
        }

        bool counted = false;
        std::string refusal;
        {
            Guard guard(*table);
            // The last user may have removed the segment since it was found.
            // It removes the lock file too, under this lock: the file is opened
            // only by a counted user of a segment still in place.
            if (!marked_for_removal(id)) {
                try {
                    m_locks.emplace(key);
                    count_in(*table, id);
                    counted = true;
                } catch (const std::runtime_error& error) {
                    refusal = error.what();
                    if (no_other_live_user(*table, id))
                        remove_segment(id);
                }
            }
        }
        if (!counted) {
            shmdt(address);
            if (!refusal.empty())
                fail(refusal);
            continue;
        }

        m_share = {key, id, address};
        m_used = table;
        g_segment.store(id);
        g_table.store(table);
        g_counted.store(true);
        Zorvex3::add_ending_cleanup(&DeviceTable::release_on_signal);
        Zorvex3::install_ending_handler({SIGFPE, SIGILL, SIGABRT, SIGSEGV, SIGTERM});
        return;
    }
}

void DeviceTable::detach() noexcept
{
    if (m_used == nullptr)
        return;
    GpuUsedTable& table = *m_used;
    const auto count_out = [this, &table] {
        return_held();
        if (!g_counted.exchange(false))
            return;
        add(table.users, std::int64_t{-1});
        if (no_other_live_user(table, m_share.id)) {
            remove_segment(m_share.id);
            m_locks->remove_file();
        }
    };
    try {
        Guard guard(table);
        count_out();
    } catch (const std::exception&) {
        // The lock could not be had: the updates are atomic, make them anyway
        // rather than keep other processes from the devices.
        count_out();
    }
    g_table.store(nullptr);
    g_segment.store(-1);
    shmdt(m_share.address);
    m_share = ShmHandle{};
    m_used = nullptr;
    m_locks.reset();
}

// ---- devices ------------------------------------------------------------------

void DeviceTable::return_abandoned(int device_count)
{
    const int usable = std::min(device_count, kTableSlots);
    for (int id = 0; id < usable; ++id) {
        if (load(m_used->slots[id]) >= 0 || holds(id) || m_locks->held_elsewhere(id))
            continue;
        store(m_used->slots[id], id);
        add(m_used->free, 1);
    }
}

bool DeviceTable::any_free(int device_count) const
{
    // Not the free count: it counts the devices of an ending holder too.
    const int usable = std::min(device_count, kTableSlots);
    for (int id = 0; id < usable; ++id)
        if (slot_free(id))
            return true;
    return false;
}

bool DeviceTable::slot_free(int id) const
{
    // A holder's signal cleanup frees its slots before the process ends and
    // the kernel drops its locks: until then the device is not free yet.
    return id >= 0 && id < kTableSlots && load(m_used->slots[id]) >= 0 && !m_locks->held_elsewhere(id);
}

bool DeviceTable::holds(int id) const
{
    return std::find(m_held.begin(), m_held.end(), id) != m_held.end();
}

void DeviceTable::take(int id)
{
    if (!m_locks->hold(id))
        fail("can't get a free gpu: device " + std::to_string(id) + " is held by another process.");
    // Ordered so that a signal between the steps can lose a device, never
    // count one twice; a lost device comes back through return_abandoned.
    store(m_used->slots[id], -1);
    add(m_used->free, -1);
    g_held[id].store(true);
    m_held.push_back(id);
}

void DeviceTable::return_held() noexcept
{
    for (const int id : m_held) {
        if (g_held[id].exchange(false)) {
            store(m_used->slots[id], id);
            add(m_used->free, 1);
            m_locks->release(id);
        }
    }
    m_held.clear();
}

void DeviceTable::release_on_signal(int)
{
    GpuUsedTable* table = g_table.load();
    if (table == nullptr)
        return;
    for (int id = 0; id < kTableSlots; ++id) {
        if (g_held[id].exchange(false)) {
            store(table->slots[id], id);
            add(table->free, 1);
        }
    }
    // The device locks go when the process ends, right after this handler;
    // the lock file stays for the next table of the key.
    if (!g_counted.exchange(false))
        return;
    add(table->users, std::int64_t{-1});
    if (no_other_live_user(*table, g_segment.load()))
        remove_segment(g_segment.load());
}

} // namespace QCuda
