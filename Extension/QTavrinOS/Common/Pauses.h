#pragma once
// Every fixed pause and limit of the cloud client (time limits and the bound
// on a reply's size), in one place. The defaults are the designed values;
// tests shorten them with Pauses::set.
#include <chrono>
#include <cstdint>

namespace QTavrinOS {

struct Pauses {
    using ms = std::chrono::milliseconds;

    ms post_retry{3000};         ///< between failed posts of a request that must get through
    ms transfer_timeout{30000};  ///< limit of one HTTP exchange, connection included
    ms result_lookup{3000};      ///< between looks into the received-message map
    ms state_poll{1000};         ///< between task-state queries of a synchronous run
    ms receive_timeout{3000};    ///< silence that ends a wait on the TCP result channel, and
                                 ///< the time a frame has to arrive whole from its first byte
    ms send_timeout{3000};       ///< a TCP peer that takes none of a frame for this long fails the send
    ms heartbeat_tick{70};       ///< the heartbeat is sent every 30 ticks
    ms heartbeat_stop{20};       ///< grace before the stopped heartbeat thread is joined
    ms send_retry{1000};         ///< between tries of a TCP frame that could not be sent
    ms result_getter_poll{2000}; ///< between state queries of the result getters
    /// Failed state queries in a row after which a result getter gives up:
    /// about a minute of failures at result_getter_poll.
    std::uint32_t result_query_failures{30};
    /// Largest HTTP reply body taken in bytes, as received (1 GiB): a larger
    /// one ends its transfer at once instead of filling memory until the
    /// transfer limit cuts it, and is never asked for again.
    std::uint64_t reply_size_limit{std::uint64_t{1} << 30};

    /// The values in force: the defaults until `set` is called.
    static const Pauses& get();
    /// Replaces the values; call before any thread that reads them starts.
    static void set(const Pauses& pauses);
    /// Restores the designed defaults.
    static void reset();
    /// A copy with every pause between tries, polls, looks and heartbeats, and
    /// the grace before a heartbeat is joined, set to `pause` (the heartbeat
    /// tick to at least 1 ms, so that a heartbeat never spins); the limits
    /// (transfer, receive, send, reply size) keep their values.
    Pauses with_waits(ms pause) const;
    /// Puts the values in force with their waits set to `pause`.
    static void shorten_waits(ms pause);
};

/// Sleeps for `duration` on the caller's thread, resuming for the time that
/// remains when a signal cuts the sleep short, and asking the interrupt check
/// (Interruption.h) at least every kInterruptCheckInterval: CallInterrupted
/// ends the pause.
void pause_for(std::chrono::milliseconds duration);

/// Sleeps for `duration` without asking the interrupt check: for threads
/// other than the caller's, and for pauses that must not throw (destructors).
void sleep_for(std::chrono::milliseconds duration);

} // namespace QTavrinOS
