/*
 * Checks Pauses::with_waits, which sets every pause field to the given length while leaving the
 * three timeouts at their designed values. It also raises a heartbeat tick of zero to one
 * millisecond, while the other pauses may become zero.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "QTavrinOS/Common/Pauses.h"

using QTavrinOS::Pauses;
using std::chrono::milliseconds;

TEST(Pauses, ShortenedWaitsCoverEveryPauseButNotTheTimeLimits)
{
    const Pauses designed;
    const Pauses shortened = designed.with_waits(milliseconds(5));
    for (const milliseconds pause :
         {shortened.post_retry, shortened.result_lookup, shortened.state_poll, shortened.send_retry,
          shortened.result_getter_poll, shortened.heartbeat_tick, shortened.heartbeat_stop}) {
        EXPECT_EQ(pause, milliseconds(5));
    }
    EXPECT_EQ(shortened.transfer_timeout, designed.transfer_timeout);
    EXPECT_EQ(shortened.receive_timeout, designed.receive_timeout);
    EXPECT_EQ(shortened.send_timeout, designed.send_timeout);
}

TEST(Pauses, AHeartbeatTickIsNeverShortenedToNothing)
{
    // A tick of 0 would send heartbeats back to back.
    const Pauses shortened = Pauses{}.with_waits(milliseconds(0));
    // Only the tick is clamped: asking for 0 gives 1 ms here, while heartbeat_stop and post_retry
    // stay at 0.
    EXPECT_EQ(shortened.heartbeat_tick, milliseconds(1));
    EXPECT_EQ(shortened.heartbeat_stop, milliseconds(0));
    EXPECT_EQ(shortened.post_retry, milliseconds(0));
}
