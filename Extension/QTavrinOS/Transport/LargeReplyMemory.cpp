#include "QTavrinOS/Transport/LargeReplyMemory.h"

#include <algorithm>

#include "Utils/HugePages.h"

namespace QTavrinOS {

namespace {

/// Below this a reservation is left to fault page by page: too small for
/// huge pages to matter.
constexpr std::size_t large_reservation = std::size_t{4} << 20;

/// The pages of a reply are taken this many bytes at a time as its bytes
/// arrive, not as its header announces them: a header may announce up to the
/// reply size bound and then send nothing.
constexpr std::size_t reply_fault_window = std::size_t{64} << 20;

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
    if (incoming == 0) {
        return;
    }
    const std::size_t held = bytes.size();
    const std::size_t needed = held + incoming;
    if (needed > bytes.capacity()) {
        // Room for the whole announced reply at once, so that a large reply is
        // copied in once instead of through every growth step of the string;
        // its pages are taken below, as the bytes come.
        const std::uint64_t room =
            announced >= needed ? announced : std::max<std::uint64_t>(needed, 2 * std::uint64_t{bytes.capacity()});
        bytes.reserve(static_cast<std::size_t>(room));
        Utils::advise_huge_pages(bytes.data(), bytes.capacity());
    }
    if (bytes.capacity() < large_reservation) {
        return;
    }
    // Each window is faulted in with one call when the bytes first enter it.
    const std::size_t first = held == 0 ? 0 : (held - 1) / reply_fault_window + 1;
    for (std::size_t window = first; window <= (needed - 1) / reply_fault_window; ++window) {
        const std::size_t begin = window * reply_fault_window;
        Utils::fault_in_pages(bytes.data() + begin, std::min(reply_fault_window, bytes.capacity() - begin));
    }
}

} // namespace QTavrinOS
