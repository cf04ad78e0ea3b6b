#include "QTavrinOS/Pauses.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace QTavrinOS {

namespace {

/// The designed defaults, with every pause between tries, polls and looks set
/// to TAVRIN_PAUSE_MS milliseconds when that variable holds a whole number.
/// Tests of the Python module use it: each extension module links its own copy
/// of this unit, so `set` from another module cannot reach it. Time limits
/// (transfer, receive, heartbeat) keep their values.
Pauses pauses_from_environment()
{
    Pauses pauses;
    const char* text = std::getenv("TAVRIN_PAUSE_MS");
    if (text == nullptr || *text == '\0') {
        return pauses;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0) {
        return pauses;
    }
    const Pauses::ms pause{value};
    pauses.post_retry = pauses.result_lookup = pauses.state_poll = pause;
    pauses.send_retry = pauses.result_getter_poll = pause;
    return pauses;
}

Pauses& current_pauses()
{
    static Pauses pauses = pauses_from_environment();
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

void pause_for(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0) {
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    timespec remaining{static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(duration - seconds).count())};
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace QTavrinOS
