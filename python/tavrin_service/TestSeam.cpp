// C entry points for the module's own tests and benchmarks: they shorten the
// cloud client's pauses between retries and polls inside this module's copy
// of the client, and time building a result dict apart from reading its text.
// Tests reach them through ctypes on the loaded module file; they add nothing
// to the Python surface of the module and read nothing from the environment.
#include <Python.h>

#include <string>

#include "OutcomeDicts.h"
#include "QTavrinOS/OutcomeScan.h"
#include "QTavrinOS/Pauses.h"

namespace {

/// A result text and its pairs, scanned once.
struct ScannedText {
    std::string text;
    QTavrinOS::ScannedOutcomes outcomes;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void tavrin_service_shorten_waits(long long milliseconds)
{
    if (milliseconds >= 0)
        QTavrinOS::Pauses::shorten_waits(std::chrono::milliseconds(milliseconds));
}

/// Scans a probability result text of the common shape; null for any other.
/// Free it with tavrin_service_free_scanned.
extern "C" __attribute__((visibility("default"))) void* tavrin_service_scan_result(const char* text, size_t length)
{
    auto scanned = std::make_unique<ScannedText>();
    scanned->text.assign(text, length);
    if (!QTavrinOS::scan_outcomes(scanned->text, QTavrinOS::OutcomeKind::probability, scanned->outcomes)) {
        return nullptr;
    }
    return scanned.release();
}

/// The dict of a scanned text, as parse_task_result builds it; a new
/// reference, or null with the Python error set. Call with the interpreter
/// lock held.
extern "C" __attribute__((visibility("default"))) PyObject* tavrin_service_dict_of_scanned(const void* scanned)
{
    try {
        return tavrin_binding::probability_dict_of(static_cast<const ScannedText*>(scanned)->outcomes).release().ptr();
    } catch (pybind11::error_already_set& error) {
        error.restore();
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) void tavrin_service_free_scanned(void* scanned)
{
    delete static_cast<ScannedText*>(scanned);
}
