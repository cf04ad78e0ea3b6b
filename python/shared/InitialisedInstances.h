#pragma once
// A Python object of a bound class can exist without the C++ value it stands
// for: Cls.__new__(Cls) makes one without running __init__, and a class with no
// constructor makes no other kind. pybind11 would hand such an object's value
// slot to a method as if it held a value (memory it allocates on the spot and
// never constructs). The casters below refuse such an object wherever it is
// converted to its C++ type: as the object a method is called on, as an
// argument, as an item of a list argument, and in a binding's own casts. The
// call raises TypeError naming the class before anything runs.
//
// Every source of both modules is compiled with this header included first
// (python/CMakeLists.txt): a source that used pybind11's own caster for one of
// these classes would convert such objects unchecked, and two casters for one
// class in one module would break the one-definition rule. A class registered
// later belongs in is_bound_class.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace Zorvex3 {
class QGate;
class QMeasure;
class QCircuit;
class QProg;
class QTavrinService;
} // namespace Zorvex3

namespace QTavrinOS {
struct TavrinNoiseParams;
enum class ErrorCode : std::int32_t;
} // namespace QTavrinOS

namespace tavrin_binding {

template <typename T, typename... Classes> constexpr bool is_any_of = (std::is_same_v<T, Classes> || ...);

/// The classes that the two modules register.
template <typename T>
constexpr bool is_bound_class = is_any_of<T, Zorvex3::QGate, Zorvex3::QMeasure, Zorvex3::QCircuit, Zorvex3::QProg,
                                          Zorvex3::QTavrinService, QTavrinOS::TavrinNoiseParams, QTavrinOS::ErrorCode>;

} // namespace tavrin_binding

namespace pybind11::detail {

/// pybind11's caster of a registered class, refusing objects that hold no value.
template <typename T> class initialised_instance_caster : public type_caster_base<T> {
public:
    bool load(handle src, bool convert) { return this->template load_impl<initialised_instance_caster>(src, convert); }

    /// Called by load_impl with the value slot of an instance of the class or
    /// of a Python subclass of it. An instance is registered once a value is
    /// in place, whether a constructor made it or C++ handed it to Python, and
    /// never before.
    void load_value(value_and_holder&& v_h)
    {
        if (!v_h.instance_registered()) {
            throw type_error(std::string(this->typeinfo->type->tp_name) +
                             " object is not initialised: it was made without calling __init__");
        }
        type_caster_generic::load_value(std::move(v_h));
    }
};

template <typename T>
class type_caster<T, std::enable_if_t<tavrin_binding::is_bound_class<T>>> : public initialised_instance_caster<T> {
};

} // namespace pybind11::detail
