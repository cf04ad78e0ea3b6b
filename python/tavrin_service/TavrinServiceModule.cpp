// Start-up of the extension module tavrin_service. The interpreter check
// (3.13 only, with its ImportError text) is pybind11's own module prologue.
// The module registers no program type: methods taking programs accept the
// objects of the framework's Python module through pybind11's shared registry.
#include "ModuleRegistration.h"

PYBIND11_MODULE(tavrin_service, m)
{
    m.doc() = "\n        The QTavrinOS computing service module connects users to \n"
              "        virtual machine clusters, supercomputers, and real quantum computing devices.\n    ";
    tavrin_binding::register_noise_params(m);
    tavrin_binding::register_error_code(m);
    tavrin_binding::register_service_class(m);
    tavrin_binding::register_interrupt_check(m);
}
