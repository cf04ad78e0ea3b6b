/*
 * Spreads one state vector over the GPUs of a process as contiguous slices, one per taken device.
 * init_state checks the size, then either zeroes the existing slices or allocates new ones, loads
 * the amplitudes and binds the kernels once per allocation. Allocation runs under a process-wide
 * session mutex: it joins the cross-process device table, waits within a deadline for a usable
 * device, reads each device's free memory, and takes devices in ascending id order. Each device
 * then receives a linked list of every slice, and peer access is enabled between each pair.
 * Engines are counted in the session, and the last one to be destroyed disables peer access and
 * leaves the table.
 */
#include "Core/QuantumMachine/GPUQVM/DeviceQPU.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "Core/QuantumMachine/GPUQVM/DeviceTable.h"
#include "DeviceState.h"
#include "Utils/EndingSignals.h"

using QCuda::amplitude;
using QCuda::device_data_ptr;
using QCuda::device_state;
using QCuda::DeviceTable;

namespace {

/// One process-wide session over the device table: the engines that joined it
/// and the peer access they enabled. Engines are counted so that the table is
/// attached once per process and left when the last engine goes.
struct Session {
    // Recursive because device_data_alloc holds it while calling device_share and device_links,
    // which lock it again.
    std::recursive_mutex mutex;
    int engines = 0;
    // Holding the platform here keeps it alive for device_unlink even after the engine that
    // enabled the links is gone.
    std::shared_ptr<QCuda::Platform> peer_platform;
    // Ordered pairs, with the device of the earlier slice first.
    std::vector<std::pair<int, int>> peer_pairs;
};

Session& session()
{
    // A function-local static is built on first use, and that initialisation is thread-safe.
    static Session state;
    return state;
}

constexpr size_t kAmplitudeBytes = sizeof(amplitude);

/// Amplitudes a device can take beyond the reserve; the comparison comes first
/// so that a device with less than the reserve offers nothing.
size_t offered_amplitudes(const QCuda::device_status& status)
{
    // With 16-byte amplitudes, a device whose free memory is the reserve plus 1600 bytes offers
    // 100 amplitudes.
    return status.free > DeviceQPU::kMemoryReserve ? (status.free - DeviceQPU::kMemoryReserve) / kAmplitudeBytes : 0;
}

bool is_power_of_two_length(size_t n, size_t length)
{
    // The n < 64 test keeps the shift defined; n = 3 accepts only a length of 8.
    return n < 64 && length == (size_t(1) << n);
}

} // namespace

// ---- life ---------------------------------------------------------------------

DeviceQPU::DeviceQPU() : DeviceQPU(QCuda::current_platform()) {}

DeviceQPU::DeviceQPU(std::shared_ptr<QCuda::Platform> platform) : m_platform(std::move(platform))
{
    if (m_platform == nullptr)
        throw std::runtime_error("can't find gpu.");
    // Stores the device count in m_device_num; allocation refuses to proceed when that count is
    // not positive.
    device_count();
}

DeviceQPU::~DeviceQPU()
{
    // Every engine frees its own slices, but only engines that joined the session change the
    // engine count.
    device_data_unalloc();
    if (!m_joined)
        return;
    auto& state = session();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (--state.engines == 0) {
        device_unlink();
        uninit();
    }
}

void DeviceQPU::device_count()
{
    check(m_platform->get_device_count(m_device_num));
}

// ---- state --------------------------------------------------------------------

void DeviceQPU::require_state_size(size_t n, const std::vector<std::complex<double>>& state) const
{
    // An empty state is allowed and stands for amplitude 1 at index 0.
    if (!state.empty() && !is_power_of_two_length(n, state.size()))
        throw std::runtime_error("Error: init_state size.");
    // 2^n amplitudes of 16 bytes must be countable in a size_t.
    if (n >= 60)
        throw std::runtime_error("memory out of range");
}

void DeviceQPU::init_state(size_t n, const std::vector<std::complex<double>>& state)
{
    require_state_size(n, state);
    try {
        // With the same qubit count, the existing slices are reused and zeroed, and m_initialised
        // stays set, so the kernels are not bound again.
        if (!m_device_states.empty() && n == m_qubit_num) {
            device_data_init();
        } else {
            m_initialised = false;
            device_data_unalloc();
            m_qubit_num = n;
            m_amplitude_num = size_t(1) << n;
            // False means the usable devices together lack the memory; nothing has been taken at
            // that point.
            if (!device_data_alloc(m_amplitude_num))
                throw std::runtime_error("memory out of range");
        }
        load_state(state);
        if (!m_initialised)
            m_initialised = init();
    } catch (...) {
        // A state set up only in part (slices without functors, amplitudes
        // half copied) is never used: without slices the next init_state
        // allocates afresh and the other operations find no state.
        m_initialised = false;
        device_data_unalloc();
        throw;
    }
}

void DeviceQPU::load_state(const std::vector<std::complex<double>>& state)
{
    if (state.empty()) {
        // The first slice always starts at offset 0, so this writes amplitude 0; the rest was
        // zeroed when the slices were taken or reused.
        device_state& first = *m_device_states.front();
        const amplitude one(1.0, 0.0);
        check(m_platform->set_device(first.device_id));
        // `one` lives on the stack, so the synchronize at the end of this method must complete
        // before it goes out of scope.
        check(m_platform->copy_to_device(first.state.data(), &one, kAmplitudeBytes, first.stream.get()));
    } else {
        for (const auto& record : m_device_states) {
            check(m_platform->set_device(record->device_id));
            // Each slice receives its own contiguous range of the host state, starting at its
            // offset.
            check(m_platform->copy_to_device(record->state.data(), state.data() + record->offset,
                                             record->count * kAmplitudeBytes, record->stream.get()));
        }
    }
    synchronize_all();
}

void DeviceQPU::get_qstate(std::vector<std::complex<double>>& state)
{
    // The slices cover consecutive ranges from 0, so their counts add up to the state length.
    size_t total = 0;
    for (const auto& record : m_device_states)
        total += record->count;
    state.resize(total);
    for (const auto& record : m_device_states) {
        check(m_platform->set_device(record->device_id));
        check(m_platform->copy_to_host(state.data() + record->offset, record->state.data(),
                                       record->count * kAmplitudeBytes, record->stream.get()));
    }
    // The copies are issued on each slice's stream, so `state` is only complete after this wait.
    synchronize_all();
}

void DeviceQPU::device_data_init()
{
    for (const auto& record : m_device_states) {
        check(m_platform->set_device(record->device_id));
        check(m_platform->fill_zero(record->state.data(), record->state.bytes(), record->stream.get()));
    }
    synchronize_all();
}

void DeviceQPU::synchronize_all()
{
    for (const auto& record : m_device_states)
        check(m_platform->stream_synchronize(record->stream.get()));
}

std::vector<QCuda::device_slice> DeviceQPU::slices() const
{
    std::vector<QCuda::device_slice> result;
    for (const auto& record : m_device_states)
        result.push_back({record->device_id, record->count, record->offset});
    return result;
}

// ---- allocation -----------------------------------------------------------------

bool DeviceQPU::device_data_alloc(size_t amplitudes)
{
    if (amplitudes == 0)
        return false;
    if (m_device_num <= 0)
        throw std::runtime_error("can't find gpu.");

    // Held for the whole allocation, including the table join and the peer links.
    std::lock_guard<std::recursive_mutex> lock(session().mutex);
    device_share();
    DeviceTable& table = DeviceTable::instance();
    {
        // Wait, within bounds, until a device is free or this process holds
        // one; devices of processes killed meanwhile come back at every look,
        // and those of a process still ending once it has ended.
        const auto& waits = QCuda::TableWaits::get();
        const auto deadline = std::chrono::steady_clock::now() + waits.device;
        std::optional<DeviceTable::Guard> guard;
        for (;;) {
            // The table guard is taken again on each attempt and dropped before sleeping, so other
            // processes can release devices meanwhile.
            guard.emplace(table.table());
            table.return_abandoned(m_device_num);
            // A device this process already holds is enough to go on, even when no slot is free.
            if (table.any_free(m_device_num) || !table.held().empty())
                break;
            guard.reset();
            if (std::chrono::steady_clock::now() >= deadline)
                throw std::runtime_error("can't get a free gpu: every device is taken.");
            std::this_thread::sleep_for(waits.poll);
        }
        // The guard is still held from the loop until this block ends, so reading free memory and
        // taking devices happen without another process taking the same slots in between.
        device_status_init();
        if (!memory_suffices(amplitudes))
            return false;
        try {
            take_devices(amplitudes);
        } catch (...) {
            device_data_unalloc();
            throw;
        }
    }
    try {
        // The slice lists and peer links do not touch the table, so they run after the guard is
        // released.
        fill_slice_lists();
        device_links();
    } catch (...) {
        device_data_unalloc();
        throw;
    }
    return true;
}

void DeviceQPU::device_status_init()
{
    const DeviceTable& table = DeviceTable::instance();
    m_device_status.clear();
    // Devices beyond the table's slots are never considered.
    const int usable = std::min(m_device_num, QCuda::kTableSlots);
    for (int id = 0; id < usable; ++id) {
        // Only slots that are free or held by this process count.
        if (!table.slot_free(id) && !table.holds(id))
            continue;
        QCuda::device_status status;
        status.device_id = id;
        check(m_platform->set_device(id));
        check(m_platform->mem_get_info(status.free, status.total));
        m_device_status.push_back(status);
    }
}

bool DeviceQPU::memory_suffices(size_t amplitudes) const
{
    // Greedy over the devices in order: a need of 100 against offers of 60, 30 and 20 leaves 40,
    // then 10, and 20 covers it.
    size_t need = amplitudes;
    for (const auto& status : m_device_status) {
        const size_t offer = offered_amplitudes(status);
        if (offer >= need)
            return true;
        need -= offer;
    }
    return false;
}

void DeviceQPU::take_devices(size_t amplitudes)
{
    DeviceTable& table = DeviceTable::instance();
    size_t remaining = amplitudes;
    size_t offset = 0;
    // Walks the same list in the same order as memory_suffices. For 100 amplitudes against offers
    // of 60, 0 and 50, it makes slices (device 0, 60 amplitudes, offset 0) and (device 2, 40
    // amplitudes, offset 60).
    for (const auto& status : m_device_status) {
        if (remaining == 0)
            break;
        const size_t offer = offered_amplitudes(status);
        if (offer == 0)
            continue;
        if (!table.holds(status.device_id))
            table.take(status.device_id);
        check(m_platform->set_device(status.device_id));
        const size_t count = std::min(remaining, offer);
        auto record = std::make_unique<device_state>(*m_platform, status.device_id, count, offset);
        // New buffers are zeroed, so an empty state needs only its first amplitude written.
        check(m_platform->fill_zero(record->state.data(), record->state.bytes(), record->stream.get()));
        check(m_platform->fill_zero(record->matrix.data(), record->matrix.bytes(), record->stream.get()));
        check(m_platform->fill_zero(record->qubits.data(), record->qubits.bytes(), record->stream.get()));
        m_device_states.push_back(std::move(record));
        remaining -= count;
        offset += count;
    }
    synchronize_all();
}

void DeviceQPU::fill_slice_lists()
{
    const size_t devices = m_device_states.size();
    for (const auto& record : m_device_states) {
        check(m_platform->set_device(record->device_id));
        // Each device gets its own copy of the list, held in that device's memory.
        record->slice_list = QCuda::DeviceBuffer<device_data_ptr>(*m_platform, devices);
        std::vector<device_data_ptr> list(devices);
        for (size_t k = 0; k < devices; ++k) {
            const device_state& slice = *m_device_states[k];
            list[k].count = slice.count;
            list[k].offset = slice.offset;
            list[k].data = slice.state.data();
            // `next` points into the same device's array, so a kernel can follow the chain to
            // every slice; the last entry is null.
            list[k].next = k + 1 < devices ? record->slice_list.data() + k + 1 : nullptr;
        }
        check(m_platform->copy_to_device(record->slice_list.data(), list.data(), record->slice_list.bytes(),
                                         record->stream.get()));
    }
    synchronize_all();
}

void DeviceQPU::device_data_unalloc()
{
    for (auto& record : m_device_states) {
        // The runtime releases a device's memory and streams with that device selected.
        m_platform->set_device(record->device_id);
        record.reset();
    }
    m_device_states.clear();
}

// ---- functors -------------------------------------------------------------------

bool DeviceQPU::init()
{
    for (const auto& record : m_device_states) {
        check(m_platform->set_device(record->device_id));
        // The kernels of each slice are bound with that slice's device selected.
        bind_functors(*record);
    }
    return true;
}

// ---- the device table and peer access -------------------------------------------

void DeviceQPU::device_share()
{
    auto& state = session();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // Attaches again after uninit() left the table; an engine is counted once.
    DeviceTable::instance().attach(m_device_num);
    if (m_joined)
        return;
    ++state.engines;
    m_joined = true;
}

void DeviceQPU::device_links()
{
    if (m_device_states.size() < 2)
        return;
    auto& state = session();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (size_t a = 0; a < m_device_states.size(); ++a) {
        for (size_t b = a + 1; b < m_device_states.size(); ++b) {
            const int first = m_device_states[a]->device_id;
            const int second = m_device_states[b]->device_id;
            const auto pair = std::make_pair(first, second);
            // Enabled once per process: enabling again is an error of the runtime.
            if (std::find(state.peer_pairs.begin(), state.peer_pairs.end(), pair) != state.peer_pairs.end())
                continue;
            int forward = 0;
            int backward = 0;
            check(m_platform->can_access_peer(forward, first, second));
            check(m_platform->can_access_peer(backward, second, first));
            // Both directions are required; on failure the caller frees the slices it had already
            // taken.
            if (forward == 0 || backward == 0)
                throw std::runtime_error("gpu peer access unavailable between devices " + std::to_string(first) +
                                         " and " + std::to_string(second) + ".");
            check(m_platform->set_device(first));
            check(m_platform->enable_peer_access(second));
            check(m_platform->set_device(second));
            check(m_platform->enable_peer_access(first));
            // All pairs share one stored platform, and device_unlink uses it for every pair.
            state.peer_platform = m_platform;
            state.peer_pairs.push_back(pair);
        }
    }
}

void DeviceQPU::device_unlink()
{
    auto& state = session();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.peer_platform != nullptr) {
        QCuda::Platform& platform = *state.peer_platform;
        for (const auto& [first, second] : state.peer_pairs) {
            platform.set_device(first);
            platform.disable_peer_access(second);
            platform.set_device(second);
            platform.disable_peer_access(first);
        }
    }
    state.peer_pairs.clear();
    state.peer_platform = nullptr;
}

void DeviceQPU::uninit()
{
    std::lock_guard<std::recursive_mutex> lock(session().mutex);
    // Leaves the device table under the session lock, after peer access was disabled.
    DeviceTable::instance().detach();
}

void DeviceQPU::abort(int signal)
{
    // Releases this process's table entries first, then passes the signal to the shared ending
    // handler.
    DeviceTable::release_on_signal(signal);
    Zorvex3::ending_signal_handler(signal);
}

// ---- debugging ------------------------------------------------------------------

void DeviceQPU::device_debug(const std::string& label, std::ostream& out) const
{
    out << label << "\n";
    for (const auto& record : m_device_states) {
        std::vector<amplitude> slice(record->count);
        m_platform->set_device(record->device_id);
        // Waits for pending work on the slice before reading it, and again after the copy before
        // printing; results are not checked here.
        m_platform->stream_synchronize(record->stream.get());
        m_platform->copy_to_host(slice.data(), record->state.data(), record->state.bytes(), record->stream.get());
        m_platform->stream_synchronize(record->stream.get());
        for (const amplitude& a : slice)
            out << "(" << a.real() << "," << a.imag() << ")\n";
    }
}

void DeviceQPU::device_debug(const std::string& label) const
{
    // Writes to standard output.
    device_debug(label, std::cout);
}
