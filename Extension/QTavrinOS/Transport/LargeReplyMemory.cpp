#include "QTavrinOS/Transport/LargeReplyMemory.h"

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

} // namespace QTavrinOS
