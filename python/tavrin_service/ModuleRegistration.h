#pragma once
// The registration steps of module start-up, run in this order.
#include <pybind11/pybind11.h>

namespace tavrin_binding {

void register_noise_params(pybind11::module_& m);
/// ErrorCode and its members, each also set as a module attribute.
void register_error_code(pybind11::module_& m);
/// QTavrinServiceBase: constructors, then the method table.
void register_service_class(pybind11::module_& m);
/// The interrupt check of the cloud client's waits, and KeyboardInterrupt for
/// a call that it ended.
void register_interrupt_check(pybind11::module_& m);

} // namespace tavrin_binding
