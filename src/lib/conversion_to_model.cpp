/*
 * Converts Python objects into model values: numbers into Number literals, and the module's
 * expression and condition objects into the values they hold. Objects are recognised by their
 * type's tp_dealloc pointer, which every class holding the same C++ value type shares. number_from
 * clears its failed attempts through clear_unless_interrupted, so only non-Exception errors escape
 * it. The raising conversions report TypeError, or ModelingError for a dummy-indexed variable.
 */
#include "lib/conversion_to_model.hpp"

#include "lib/class_registry.hpp"
#include "lib/expression_object.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/error.hpp"
#include "model/error.hpp"
#include "model/expression/operand/dummy_indexed_var.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/text/renderer.hpp"

namespace vn::bind {

void clear_unless_interrupted() {
  // Only errors outside the Exception hierarchy, such as KeyboardInterrupt or SystemExit, are
  // rethrown as ErrorAlreadySet. Any ordinary error is cleared, and with no error pending the
  // clear does nothing.
  if (PyErr_Occurred() && !PyErr_ExceptionMatches(PyExc_Exception)) throw py::ErrorAlreadySet{};
  PyErr_Clear();
}

std::optional<Number> number_from(PyObject* object) {
  if (PyLong_CheckExact(object)) {  // the common case, without the index call
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(object, &overflow);
    // An int beyond the long long range sets overflow and falls through to float(). For example,
    // 2**70 becomes a real literal instead of an error.
    if (!overflow) return Number(static_cast<int64_t>(value));
  } else if (PyFloat_CheckExact(object)) {
    // A float object is read directly and never takes the integer path, so 3.0 stays a real
    // literal.
    return Number(PyFloat_AS_DOUBLE(object));
  } else if (PyObject* index = PyNumber_Index(object)) {
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    Py_DECREF(index);
    // A result of -1 with an error pending means the conversion failed, not that the value is -1.
    if (!overflow && !(value == -1 && PyErr_Occurred())) return Number(static_cast<int64_t>(value));
  }
  clear_unless_interrupted();
  // The last attempt goes through float(). An object with neither protocol, such as a string, ends
  // here with nullopt.
  double real = PyFloat_AsDouble(object);
  if (real == -1.0 && PyErr_Occurred()) {
    clear_unless_interrupted();
    return std::nullopt;
  }
  return Number(real);
}

py::Ref number_to_python(Number number) {
  // An integer Number goes back as a Python int and any other Number as a float, so a value read
  // from 3 comes back as 3, not 3.0.
  if (number.is_integer()) return py::check(PyLong_FromLongLong(number.integer()));
  return py::check(PyFloat_FromDouble(number.real()));
}

bool is_expression_object(PyObject* object) {
  // Every expression class, and only those, holds an Expression value.
  return Py_TYPE(object)->tp_dealloc == &py::dealloc_object<Expression>;
}

bool is_condition_object(PyObject* object) {
  // Every condition class, and only those, holds a Condition value.
  return Py_TYPE(object)->tp_dealloc == &py::dealloc_object<Condition>;
}

bool is_module_operand(PyObject* object) {
  return is_expression_object(object) || is_instance(object, ClassId::DummyIndexedVar) ||
         is_condition_object(object);
}

namespace {

// ndim(e) == 0, answered without a call for the operators' usual operands.
bool is_scalar(const Expression& e) {
  // A Subscript stores its ndim, so the common x[i] operand is answered without computing ndim.
  if (const Subscript* s = e.get_if<Subscript>()) return s->ndim == 0;
  return ndim(e) == 0;
}

}  // namespace

const Expression* scalar_in_place(PyObject* object) {
  if (!is_expression_object(object)) return nullptr;
  const Expression& e = py::value_of<Expression>(object);
  return is_scalar(e) ? &e : nullptr;
}

std::optional<Expression> try_expression(PyObject* object) {
  if (is_expression_object(object)) {
    const Expression& e = py::value_of<Expression>(object);
    // A non-scalar expression object gives nothing. It is never passed on to the number attempts.
    if (is_scalar(e)) return e;
    return std::nullopt;
  }
  // Condition objects return nothing before number_from tries their number protocols.
  if (is_condition_object(object)) return std::nullopt;
  if (std::optional<Number> number = number_from(object)) return number_lit(*number);
  return std::nullopt;
}

Expression to_expression(PyObject* object) {
  if (std::optional<Expression> e = try_expression(object)) return *e;
  // Reached only when try_expression gave nothing. A dummy-indexed variable gets a ModelingError
  // naming its class and name instead of the generic TypeError.
  if (is_instance(object, ClassId::DummyIndexedVar)) {
    const DecisionVar& v = py::value_of<DummyIndexedVar>(object).variable.as<DecisionVar>();
    modeling_error(std::string("dummy indexed ") + row_of(v.kind).class_name + " with name '" +
                   v.name +
                   "' must be called the `sum` or `prod` method to be converted into an "
                   "expression.");
  }
  py::raise(PyExc_TypeError, "failed to convert into expression.");
}

const Expression& receiver_expression(PyObject* object) {
  const Expression& e = py::value_of<Expression>(object);
  if (is_scalar(e)) return e;
  raise_not_scalar(e);
}

std::string sequence_problem(PyObject* object, const char* items) {
  // A string is checked first because it passes the sequence check and would otherwise be read
  // character by character.
  if (PyUnicode_Check(object))
    return std::string("a string is not accepted as a sequence of ") + items;
  if (is_module_operand(object) || !PySequence_Check(object)) {
    return py::cannot_convert_message(object, "Sequence");
  }
  return {};
}

py::Sequence sequence_items(PyObject* object, const char* items) {
  if (std::string problem = sequence_problem(object, items); !problem.empty()) {
    py::raise(PyExc_TypeError, problem);
  }
  return py::Sequence(object);
}

Condition to_condition(PyObject* object) {
  if (is_condition_object(object)) {
    return py::value_of<Condition>(object);
  }
  py::raise(PyExc_TypeError, "failed to convert into a conditional expression.");
}

Expression to_decision_var(PyObject* object) {
  if (is_expression_object(object)) {
    const Expression& e = py::value_of<Expression>(object);
    // Any dimensionality is accepted, but only the DecisionVar alternative itself. A Subscript
    // such as x[i] is refused.
    if (e.is<DecisionVar>()) return e;
  }
  py::raise(PyExc_TypeError, "failed to convert into decision var");
}

}  // namespace vn::bind
