#pragma once
// The GPU device table: a System V shared-memory segment of 184 bytes through
// which every process that runs the GPU engine on this machine shares the
// devices. A device is free while its slot holds its own id and taken while it
// holds -1. Every field is read and written with atomic operations, so a fatal
// signal handler can return devices without the lock.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <pthread.h>

namespace QCuda {

/// 16-bit hash of a table name: h = (h * 33 + c) mod 65536, from h = 0.
constexpr int table_key_of(std::string_view name)
{
    unsigned hash = 0;
    for (const char c : name)
        hash = (hash * 33 + static_cast<unsigned char>(c)) % 65536;
    return static_cast<int>(hash);
}

constexpr int kDeviceTableKey = table_key_of("GPU_USED");
static_assert(kDeviceTableKey == 0xA27C, "the key every process agrees on");

constexpr int kTableSlots = 32;

struct GpuUsedTable {
    std::int32_t free;               ///< devices not taken
    std::uint8_t ready;              ///< 1 once the lock is set up and the slots are filled
    std::uint8_t reserved[3];        ///< zero
    std::int64_t users;              ///< processes attached
    pthread_mutex_t lock;            ///< robust, process-shared
    std::int32_t slots[kTableSlots]; ///< slot[i] = i while device i is free, else -1
};

static_assert(sizeof(GpuUsedTable) == 184, "the segment's size is fixed");
static_assert(offsetof(GpuUsedTable, free) == 0 && offsetof(GpuUsedTable, ready) == 4 &&
                  offsetof(GpuUsedTable, users) == 8 && offsetof(GpuUsedTable, lock) == 16 &&
                  offsetof(GpuUsedTable, slots) == 56,
              "the segment's layout is shared with other processes");

/// This process's attachment of the table.
struct ShmHandle {
    int key = kDeviceTableKey;
    int id = -1;
    void* address = nullptr;
};

} // namespace QCuda
