// Ctrl-C in a call that waits on the network. The interpreter lock stays held
// for the whole call, so Python's own handler cannot run; instead every pause
// and transfer of the cloud client asks the check installed here, which lets
// the interpreter run its signal handlers. When one raises (KeyboardInterrupt
// for Ctrl-C), the client unwinds with CallInterrupted and the call ends with
// that Python exception.
#include "ModuleRegistration.h"

#include "QTavrinOS/Common/Interruption.h"

namespace tavrin_binding {

namespace {

/// Asked on whichever thread waits; only the thread that holds the
/// interpreter lock may run the handlers, so the heartbeat thread of the
/// result channel never takes a signal meant for the caller.
bool python_interrupt_pending()
{
    return PyGILState_Check() != 0 && PyErr_CheckSignals() != 0;
}

void translate_interrupt(std::exception_ptr thrown)
{
    try {
        if (thrown) {
            std::rethrow_exception(thrown);
        }
    } catch (const QTavrinOS::CallInterrupted&) {
        // The handler's exception is already set; this covers a check that stopped the call without one.
        if (PyErr_Occurred() == nullptr) {
            PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    }
}

} // namespace

void register_interrupt_check(pybind11::module_&)
{
    QTavrinOS::set_interrupt_check(&python_interrupt_pending);
    pybind11::register_local_exception_translator(&translate_interrupt);
}

} // namespace tavrin_binding
