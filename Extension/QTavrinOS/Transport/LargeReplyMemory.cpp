#include "QTavrinOS/Transport/LargeReplyMemory.h"

#include <algorithm>

#include "Utils/HugePages.h"

namespace QTavrinOS {

namespace {

/// Below this a reservation is left to fault page by page: too small for
/// huge pages to matter.
constexpr std::size_t large_reservation = std::size_t{4} << 20;

} // namespace

void reserve_reply_memory(std::string& bytes, std::size_t capacity)
{
    if (capacity <= bytes.capacity()) {
        return;
    }
    bytes.reserve(capacity);
    if (bytes.capacity() >= large_reservation) {
        Utils::advise_huge_pages(bytes.data(), bytes.capacity());
        Utils::fault_in_pages(bytes.data(), bytes.capacity());
    }
}

void make_room_for_reply(std::string& bytes, std::size_t incoming, std::uint64_t announced)
{
    // The whole announced reply at its first piece: a large reply is copied in
    // once instead of through every growth step of the string.
    if (bytes.empty() && announced > 0) {
        reserve_reply_memory(bytes, static_cast<std::size_t>(announced));
    }
    if (bytes.size() + incoming > bytes.capacity()) {
        reserve_reply_memory(bytes, std::max(2 * bytes.capacity(), bytes.size() + incoming));
    }
}

} // namespace QTavrinOS
