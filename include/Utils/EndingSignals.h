#pragma once
// The one handler for crash and termination signals. It runs the cleanups
// registered with it (async-signal-safe work such as returning shared
// resources), restores the default disposition and raises the signal again, so
// the process ends exactly as that signal would end it: never with status 0.
#include <initializer_list>

namespace Zorvex3 {

/// Work done by the ending handler before the signal is delivered again. Runs
/// inside a signal handler: only async-signal-safe calls, no locks, no heap.
using EndingCleanup = void (*)(int signal);

/// True when `signal` still has its default disposition.
bool has_default_disposition(int signal);

/// Installs `ending_signal_handler` for every listed signal whose disposition is
/// still the default one. A handler of the host process (the interpreter's
/// Ctrl-C handler among them) and an ignored signal stay as they are.
void install_ending_handler(std::initializer_list<int> signals);

/// Registers `cleanup` once; at most eight cleanups are kept.
void add_ending_cleanup(EndingCleanup cleanup);

/// The handler: runs the cleanups, restores the default disposition and raises
/// the signal again.
void ending_signal_handler(int signal);

} // namespace Zorvex3
