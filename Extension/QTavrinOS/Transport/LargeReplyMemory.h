#pragma once
// Storage for large replies. A reply of tens or hundreds of megabytes lands in
// fresh memory on every call; faulted in 4 KiB pages one at a time, that
// memory costs as much as receiving the reply. Large areas ask the kernel for
// huge pages instead, and reservations that will be filled whole are faulted
// in with one call.
#include <cstddef>
#include <string>

namespace QTavrinOS {

/// Asks for huge pages behind the `size` bytes at `area`, which are faulted in
/// as they are written. A hint: when the kernel refuses, nothing changes.
void advise_huge_pages(char* area, std::size_t size);

/// Reserves room for `capacity` bytes in `bytes` (as std::string::reserve),
/// with a large reservation backed by huge pages and faulted in at once.
void reserve_reply_memory(std::string& bytes, std::size_t capacity);

} // namespace QTavrinOS
