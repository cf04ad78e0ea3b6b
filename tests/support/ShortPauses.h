#pragma once
// The cloud client's pauses as the C++ tests run them: no test waits for a
// designed pause of seconds.
#include <chrono>

#include "QTavrinOS/Common/Pauses.h"

namespace tavrin_test {

/// Every pause between tries, polls, looks and heartbeats cut to 1 ms; the
/// time limits of an exchange and of a silent channel keep their designed values.
inline QTavrinOS::Pauses short_pauses()
{
    return QTavrinOS::Pauses{}.with_waits(std::chrono::milliseconds(1));
}

/// Puts `pauses` in force while it lives; the designed pauses return with its end.
class ScopedPauses {
public:
    explicit ScopedPauses(const QTavrinOS::Pauses& pauses = short_pauses()) { QTavrinOS::Pauses::set(pauses); }
    ~ScopedPauses() { QTavrinOS::Pauses::reset(); }
    ScopedPauses(const ScopedPauses&) = delete;
    ScopedPauses& operator=(const ScopedPauses&) = delete;
};

} // namespace tavrin_test
