/*
 * Runs the user's replacer at each node and converts its answer to what the replacement expects
 * there. call wraps the node, calls the replacer and converts the answer; an exception from the
 * call or from the conversion becomes a pending Python error. Under Raise, or when that error is
 * no Exception, it is rethrown; otherwise it is cleared and nothing is returned. Condition offers
 * always use Descend.
 */
#include "lib/replace_callback.hpp"

#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/type.hpp"

namespace vn::bind {

namespace {

// An object of exactly this class, of any dimensionality.
Expression of_class(PyObject* object, ClassId id, const char* class_name) {
  if (!is_instance(object, id)) py::cannot_convert(object, class_name);
  return py::value_of<Expression>(object);
}

// Scalar accepts any expression or number; Placeholder, Element and Subscript must be objects of
// that class; DecisionVar has its own conversion.
Expression to_expected(PyObject* object, Expected expected) {
  switch (expected) {
    case Expected::Scalar:
      return to_expression(object);
    case Expected::Placeholder:
      return of_class(object, ClassId::Placeholder, "Placeholder");
    case Expected::Element:
      return of_class(object, ClassId::Element, "Element");
    case Expected::Subscript:
      return of_class(object, ClassId::Subscript, "Subscript");
    case Expected::DecisionVar:
      return to_decision_var(object);
  }
  // Every Expected value returns from the switch above.
  __builtin_unreachable();
}

}  // namespace

template <class Handle, class Convert>
std::optional<Handle> ReplaceCallback::call(const Handle& node, OnFailure on_failure,
                                            Convert&& convert) {
  try {
    py::Ref argument = wrap(node);
    // A null result from the call raises the replacer's error through check.
    py::Ref answer = py::check(PyObject_CallOneArg(callable_.get(), argument.get()));
    return convert(answer.get());
  } catch (...) {
    // The exception becomes the pending Python error first, so its class can be tested against
    // Exception.
    py::set_error_from_current_exception();
    if (on_failure == OnFailure::Raise || !PyErr_ExceptionMatches(PyExc_Exception)) {
      throw py::ErrorAlreadySet{};
    }
    // Cleared so that no error stays pending once the empty answer tells the replacement to
    // descend.
    PyErr_Clear();
    return std::nullopt;
  }
}

std::optional<Expression> ReplaceCallback::offer(const Expression& node, Expected expected,
                                                 OnFailure on_failure) {
  return call(node, on_failure, [&](PyObject* answer) { return to_expected(answer, expected); });
}

std::optional<Condition> ReplaceCallback::offer(const Condition& node) {
  return call(node, OnFailure::Descend, [](PyObject* answer) { return to_condition(answer); });
}

}  // namespace vn::bind
