#include "Utils/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

namespace Utils {

namespace {

constexpr uintptr_t huge_page = uintptr_t{1} << 21;
constexpr uintptr_t small_page = uintptr_t{1} << 12;

} // namespace

void advise_huge_pages(void* data, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const uintptr_t last = (begin + bytes) & ~(huge_page - 1);
    if (first < last) {
        // Advice only: a refusal changes nothing but the speed.
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void fault_in_pages(void* data, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes == 0)
        return;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = begin & ~(small_page - 1);
    const uintptr_t last = (begin + bytes + small_page - 1) & ~(small_page - 1);
    // A refusal (an older kernel) leaves the pages to fault when written.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Utils
