#pragma once
// Storage for large replies. A reply of tens or hundreds of megabytes lands in
// fresh memory on every call; faulted in 4 KiB pages one at a time, that
// memory costs as much as receiving the reply. Large areas ask the kernel for
// huge pages instead (Utils/HugePages.h), and reservations that will be filled
// whole are faulted in with one call; a reply that is still arriving, a window
// at a time as its bytes come.
#include <cstddef>
#include <cstdint>
#include <string>

namespace QTavrinOS {

/// Reserves room for `capacity` bytes in `bytes` (as std::string::reserve),
/// with a large reservation backed by huge pages and faulted in at once.
void reserve_reply_memory(std::string& bytes, std::size_t capacity);

/// Makes room in `bytes`, the reply received so far, for a piece of
/// `incoming` bytes. `announced` is the reply's length as its header gave it
/// (0 when it gave none): its room is reserved at once, but its pages are
/// taken only as the bytes arrive, 64 MiB ahead at most, so that a header
/// alone costs no memory beyond that.
void make_room_for_reply(std::string& bytes, std::size_t incoming, std::uint64_t announced);

} // namespace QTavrinOS
