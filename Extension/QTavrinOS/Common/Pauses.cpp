/*
 * Keeps the pause values in force in one function-local static, which set, reset and shorten_waits
 * overwrite whole, and provides two sleeps: pause_for asks the interrupt check between slices,
 * sleep_for never does.
 */
#include "QTavrinOS/Common/Pauses.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "QTavrinOS/Common/Interruption.h"

namespace QTavrinOS {

namespace {

Pauses& current_pauses()
{
    static Pauses pauses;
    return pauses;
}

} // namespace

const Pauses& Pauses::get()
{
    return current_pauses();
}

void Pauses::set(const Pauses& pauses)
{
    current_pauses() = pauses;
}

void Pauses::reset()
{
    current_pauses() = Pauses{};
}

Pauses Pauses::with_waits(ms pause) const
{
    Pauses shortened = *this;
    shortened.post_retry = shortened.result_lookup = shortened.state_poll = pause;
    shortened.send_retry = shortened.result_getter_poll = shortened.heartbeat_stop = pause;
    shortened.heartbeat_tick = std::max(pause, ms(1));
    return shortened;
}

void Pauses::shorten_waits(ms pause)
{
    set(get().with_waits(pause));
}

void pause_for(std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        throw_if_interrupted();
        // Rounded up, so a remainder of 0.4 ms still sleeps 1 ms rather than ending early; 250 ms
        // left gives sleeps of 100, 100 and 50.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        sleep_for(std::min(left, kInterruptCheckInterval));
    }
}

void sleep_for(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0) {
        return;
    }
    // 1500 ms, for example, becomes 1 s plus 500000000 ns.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec remaining{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
    // nanosleep writes the unslept time back into remaining, so each retry after EINTR sleeps only
    // what is left.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace QTavrinOS
