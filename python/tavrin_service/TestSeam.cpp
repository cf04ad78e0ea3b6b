// A C entry point for the module's own tests: it shortens the cloud client's
// pauses between retries and polls inside this module's copy of the client.
// Tests reach it through ctypes on the loaded module file; it adds nothing to
// the Python surface of the module and reads nothing from the environment.
#include "QTavrinOS/Pauses.h"

extern "C" __attribute__((visibility("default"))) void tavrin_service_shorten_waits(long long milliseconds)
{
    if (milliseconds >= 0)
        QTavrinOS::Pauses::shorten_waits(std::chrono::milliseconds(milliseconds));
}
