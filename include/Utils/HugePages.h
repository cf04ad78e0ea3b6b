#pragma once
// Large arrays that are filled front to back in one go, such as the element
// list of a program read from text, on pages of 2 MiB where the system offers
// them.
#include <cstddef>

namespace Utils {

/// Asks the kernel to back the whole 2 MiB pages within the `bytes` bytes at
/// `data` with huge pages. Each 4 KiB page costs a fault when it is first
/// touched, which on a virtual machine can take several microseconds; a huge
/// page costs one fault for 512 of them. Only advice: ranges smaller than a
/// huge page, systems without transparent huge pages and any refusal leave the
/// memory as it was.
void advise_huge_pages(void* data, size_t bytes);

} // namespace Utils
