/*
 * Holds the installed interrupt check in one atomic pointer that any thread may store or load.
 */
#include "QTavrinOS/Common/Interruption.h"

#include <atomic>

namespace QTavrinOS {

namespace {

std::atomic<InterruptCheck>& installed_check()
{
    static std::atomic<InterruptCheck> check{nullptr};
    return check;
}

} // namespace

void set_interrupt_check(InterruptCheck check)
{
    installed_check().store(check);
}

bool interrupt_requested()
{
    // Loaded once, so a check removed concurrently is not called after the null test.
    const InterruptCheck check = installed_check().load();
    return check != nullptr && check();
}

void throw_if_interrupted()
{
    if (interrupt_requested()) {
        throw CallInterrupted{};
    }
}

} // namespace QTavrinOS
