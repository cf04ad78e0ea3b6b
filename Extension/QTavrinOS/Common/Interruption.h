#pragma once
// The one check that every pause and transfer of the cloud client makes, so
// that the caller can end a call that waits on the network. The Python module
// installs a check that asks the interpreter whether Ctrl-C is pending; with
// no check installed nothing is ever interrupted.
#include <chrono>

namespace QTavrinOS {

/// Thrown on the waiting thread when the installed check asks to stop. It is
/// no std::exception on purpose: the facade turns those into failure values,
/// and an interrupt must reach the caller as what it is.
struct CallInterrupted {};

/// True when the call that waits should stop. It is asked on the thread that
/// waits and must answer false on a thread it cannot speak for.
using InterruptCheck = bool (*)();

/// Installs `check`; nullptr removes the installed one.
void set_interrupt_check(InterruptCheck check);

/// The installed check's answer; false when none is installed.
bool interrupt_requested();

/// Throws CallInterrupted when the installed check asks to stop.
void throw_if_interrupted();

/// The longest stretch a wait goes on without asking the check.
inline constexpr std::chrono::milliseconds kInterruptCheckInterval{100};

} // namespace QTavrinOS
