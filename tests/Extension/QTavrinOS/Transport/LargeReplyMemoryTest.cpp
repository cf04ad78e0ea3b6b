#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "QTavrinOS/Transport/LargeReplyMemory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

/// Bytes of the string's whole area (its capacity) that are in memory.
std::size_t resident_bytes(std::string& bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.capacity();
    std::vector<unsigned char> in_memory((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, in_memory.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return 0;
    }
    std::size_t pages = 0;
    for (const unsigned char flags : in_memory) {
        pages += flags & 1;
    }
    return pages * page;
}

/// Appends `total` bytes in pieces of `piece` bytes, as the reply writer does.
void receive(std::string& bytes, std::uint64_t announced, std::size_t total, std::size_t piece)
{
    for (std::size_t sent = 0; sent < total; sent += piece) {
        QTavrinOS::make_room_for_reply(bytes, piece, announced);
        bytes.append(piece, 'x');
    }
}

} // namespace

TEST(ReplyMemory, PagesAreTakenAsTheBytesArriveNotAsTheHeaderAnnouncesThem)
{
    // A reply that announces 1 GiB and sends 60 bytes, then one that goes on:
    // at most 64 MiB ahead of the bytes (and a huge page) are in memory.
    const std::uint64_t announced = 1073741724;
    const std::size_t ahead = 66 * kMiB;
    std::string bytes;
    receive(bytes, announced, 60, 60);
    EXPECT_LE(resident_bytes(bytes), ahead);

    const char* const area = bytes.data();
    receive(bytes, announced, 80 * kMiB, 512 * 1024);
    EXPECT_LE(resident_bytes(bytes), bytes.size() + ahead);
    EXPECT_EQ(bytes.data(), area) << "the reply was copied into a larger area on the way";
}
