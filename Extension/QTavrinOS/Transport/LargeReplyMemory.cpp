#include "QTavrinOS/Transport/LargeReplyMemory.h"

#include <cstdint>

#include <sys/mman.h>

namespace QTavrinOS {

namespace {

constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;

/// The whole huge pages inside the `size` bytes at `area`; empty when none fits.
struct HugePageRange {
    void* begin = nullptr;
    std::size_t size = 0;
};

HugePageRange huge_pages_inside(char* area, std::size_t size)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (begin + size) & ~(huge_page - 1);
    if (size < 2 * huge_page || last <= first) {
        return {};
    }
    return {reinterpret_cast<void*>(first), last - first};
}

} // namespace

void advise_huge_pages(char* area, std::size_t size)
{
    const HugePageRange range = huge_pages_inside(area, size);
    if (range.size > 0) {
        madvise(range.begin, range.size, MADV_HUGEPAGE);
    }
}

void reserve_reply_memory(std::string& bytes, std::size_t capacity)
{
    if (capacity <= bytes.capacity()) {
        return;
    }
    bytes.reserve(capacity);
    const HugePageRange range = huge_pages_inside(bytes.data(), bytes.capacity());
    if (range.size > 0) {
        madvise(range.begin, range.size, MADV_HUGEPAGE);
        madvise(range.begin, range.size, MADV_POPULATE_WRITE);
    }
}

} // namespace QTavrinOS
