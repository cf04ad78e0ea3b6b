#include "Utils/EndingSignals.h"

#include <array>
#include <atomic>
#include <csignal>

namespace Zorvex3 {
namespace {

// A fixed array of atomics: the handler reads it without a lock.
std::array<std::atomic<EndingCleanup>, 8> g_cleanups{};

bool is_ending_handler(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == &ending_signal_handler;
}

} // namespace

bool has_default_disposition(int signal)
{
    struct sigaction current {};
    return sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
           current.sa_handler == SIG_DFL;
}

void install_ending_handler(std::initializer_list<int> signals)
{
    for (const int signal : signals) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || is_ending_handler(current) ||
            !has_default_disposition(signal)) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = &ending_signal_handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void add_ending_cleanup(EndingCleanup cleanup)
{
    for (auto& slot : g_cleanups) {
        EndingCleanup expected = nullptr;
        if (slot.load() == cleanup || slot.compare_exchange_strong(expected, cleanup)) {
            return;
        }
    }
}

void ending_signal_handler(int signal)
{
    for (auto& slot : g_cleanups) {
        if (const EndingCleanup cleanup = slot.load()) {
            cleanup(signal);
        }
    }
    // The default disposition was the one in force when the handler was
    // installed. The signal stays blocked until this handler returns, and is
    // then delivered with its default action.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace Zorvex3
