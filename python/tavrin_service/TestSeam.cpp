// C entry points for the module's own tests and benchmarks: they shorten the
// cloud client's pauses between retries and polls inside this module's copy
// of the client, and time building result dicts apart from reading their
// texts. Tests reach them through ctypes on the loaded module file; they add
// nothing to the Python surface of the module and read nothing from the
// environment.
#include <Python.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OutcomeDicts.h"
#include "QTavrinOS/Common/Pauses.h"
#include "QTavrinOS/ResultReaders/OutcomeScan.h"
#include "QTavrinOS/ResultReaders/ResultParsers.h"
#include "ReplacedText.h"

namespace {

/// A result text and its pairs, scanned once.
struct ScannedText {
    std::string text;
    QTavrinOS::OutcomeKind kind;
    QTavrinOS::ScannedOutcomes outcomes;
};

using ProbabilityMaps = std::vector<std::map<std::string, double>>;

/// What `build` returns as a new reference, or null with the Python error
/// set. Call with the interpreter lock held.
template <typename Build> PyObject* new_reference(Build&& build)
{
    try {
        return build().release().ptr();
    } catch (pybind11::error_already_set& error) {
        error.restore();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void tavrin_service_shorten_waits(long long milliseconds)
{
    if (milliseconds >= 0)
        QTavrinOS::Pauses::shorten_waits(std::chrono::milliseconds(milliseconds));
}

/// Scans a result text of the common shape, of probabilities or (`counts`
/// not 0) of counts; null for any other. Free it with
/// tavrin_service_free_scanned.
extern "C" __attribute__((visibility("default"))) void* tavrin_service_scan_result(const char* text, size_t length,
                                                                                   int counts)
{
    auto scanned = std::make_unique<ScannedText>();
    scanned->text.assign(text, length);
    scanned->kind = counts != 0 ? QTavrinOS::OutcomeKind::count : QTavrinOS::OutcomeKind::probability;
    if (!QTavrinOS::scan_outcomes(scanned->text, scanned->kind, scanned->outcomes)) {
        return nullptr;
    }
    return scanned.release();
}

/// The dict of a scanned text, as the readers build it.
extern "C" __attribute__((visibility("default"))) PyObject* tavrin_service_dict_of_scanned(const void* scanned)
{
    const auto& text = *static_cast<const ScannedText*>(scanned);
    return new_reference([&] {
        return text.kind == QTavrinOS::OutcomeKind::count ? tavrin_binding::count_dict_of(text.outcomes)
                                                          : tavrin_binding::probability_dict_of(text.outcomes);
    });
}

extern "C" __attribute__((visibility("default"))) void tavrin_service_free_scanned(void* scanned)
{
    delete static_cast<ScannedText*>(scanned);
}

/// The maps a result getter holds once it has read a finished task's result
/// text (by the list parser for probabilities); null when it refuses the
/// text. Free them with tavrin_service_free_maps.
extern "C" __attribute__((visibility("default"))) void* tavrin_service_read_result_maps(const char* text, size_t length)
{
    auto maps = std::make_unique<ProbabilityMaps>();
    try {
        if (!QTavrinOS::parse_task_result(std::vector<std::string>{std::string(text, length)}, *maps)) {
            return nullptr;
        }
    } catch (const std::exception&) {
        return nullptr;
    }
    return maps.release();
}

/// The list of dicts the result getters return for those maps.
extern "C" __attribute__((visibility("default"))) PyObject* tavrin_service_dicts_of_maps(const void* maps)
{
    return new_reference([&] { return tavrin_binding::to_python(*static_cast<const ProbabilityMaps*>(maps)); });
}

extern "C" __attribute__((visibility("default"))) void tavrin_service_free_maps(void* maps)
{
    delete static_cast<ProbabilityMaps*>(maps);
}
