#pragma once
// Large arrays that are filled front to back in one go, such as the element
// list of a program read from text, a state vector or a large reply, on pages
// of 2 MiB where the system offers them.
#include <cstddef>

namespace Utils {

/// Asks the kernel to back the whole 2 MiB pages within the `bytes` bytes at
/// `data` with huge pages. Each 4 KiB page costs a fault when it is first
/// touched, which on a virtual machine can take several microseconds; a huge
/// page costs one fault for 512 of them. Only advice: ranges smaller than a
/// huge page, systems without transparent huge pages and any refusal leave the
/// memory as it was.
void advise_huge_pages(void* data, size_t bytes);

/// Faults in, for writing, every page that holds part of the `bytes` bytes at
/// `data`, in one call instead of one fault per page; the contents stay as
/// they are. Several threads may fault in neighbouring ranges at once. Also
/// only a speed-up: where the kernel cannot, the pages fault as they are
/// first written.
void fault_in_pages(void* data, size_t bytes);

} // namespace Utils
