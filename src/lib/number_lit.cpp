/*
 * Defines the Python class NumberLit. Its constructor reads a value through number_from. When that
 * fails, it replays an integer reading and a float reading only to gather why each failed, and
 * raises one TypeError listing both. The value getter returns the stored number as a Python int or
 * float. The dtype getter returns a DataType member chosen by whether the stored value is an
 * integer.
 */
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/enumeration.hpp"
#include "lib/expression_class.hpp"
#include "lib/expression_object.hpp"

namespace vn::bind {

namespace {

// Why one attempt at reading a number failed: "TypeError: must be real number, not str".
std::string failure_of(bool (*attempt)(PyObject*), PyObject* object) {
  attempt(object);  // fails, or (a callback that changed its mind) leaves no error: "Error: "
  // Fetching moves the pending error out of the interpreter. The three Refs below own those
  // references, so they are released on every return path.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  // Normalizing turns a bare type or a raw value into an exception instance, whose str() is the
  // message text.
  PyErr_NormalizeException(&type, &value, &traceback);
  py::Ref type_ref = py::Ref::steal(type), value_ref = py::Ref::steal(value),
          traceback_ref = py::Ref::steal(traceback);
  py::Ref text = py::Ref::steal(value ? PyObject_Str(value) : nullptr);
  const char* message = text ? PyUnicode_AsUTF8(text.get()) : nullptr;
  // PyObject_Str or PyUnicode_AsUTF8 can themselves set an error. Clearing it keeps that error
  // from leaking into the next attempt or the final raise.
  PyErr_Clear();
  std::string name = type ? _PyType_Name(reinterpret_cast<PyTypeObject*>(type)) : "Error";
  return name + ": " + (message ? message : "");
}

// This succeeds only for an index-capable object whose value fits in long long. A larger int fails
// with an overflow error, and a str fails in PyNumber_Index.
bool read_as_integer(PyObject* object) {
  py::Ref index = py::Ref::steal(PyNumber_Index(object));
  return index && !(PyLong_AsLongLong(index.get()) == -1 && PyErr_Occurred());
}
// -1.0 is a valid float, so failure means -1.0 together with a pending error, not -1.0 alone.
bool read_as_float(PyObject* object) {
  return !(PyFloat_AsDouble(object) == -1.0 && PyErr_Occurred());
}

// number_from is tried first. The two failing readings are replayed only when it returns nothing,
// and only to build the two "- variant" lines of the message.
Number to_numeric_value(PyObject* object) {
  if (std::optional<Number> number = number_from(object)) return *number;
  std::string message = "failed to extract enum NumericValue ('Integer | Float')\n";
  message += "- variant Integer (Integer): " + failure_of(&read_as_integer, object) + "\n";
  message += "- variant Float (Float): " + failure_of(&read_as_float, object);
  py::raise(PyExc_TypeError, message);
}

const py::Signature kConstructor("NumberLit", {{"value"}});

py::Ref construct(PyTypeObject*, const py::Args& args) {
  Number value = py::convert_argument("value", [&] { return to_numeric_value(args[0]); });
  return wrap(number_lit(value));
}

py::Ref value(const Expression& e) { return number_to_python(e.as<NumberLit>().value); }

// The member is chosen by index: 1 when the stored value is an integer, 0 otherwise.
py::Ref dtype(const Expression& e) {
  return enum_member(class_type(ClassId::DataType), e.as<NumberLit>().value.is_integer() ? 1 : 0);
}

}  // namespace

py::ClassDef define_number_lit() {
  py::ClassDef def = expression_class("NumberLit");
  def.doc =
      "A number literal, integer or float.\n"
      "\n"
      "Python numbers become literals wherever an expression is expected, so the class is\n"
      "seldom\n"
      "called. Two literals fold into one: `NumberLit(2) + 3` is `NumberLit(5)`.\n"
      "\n"
      "Args:\n"
      "    value: An int or a float (NumPy scalars too); an int must fit in 64 bits.\n"
      "\n"
      "Raises:\n"
      "    TypeError: `value` is not a number.\n"
      "\n"
      "Example:\n"
      "    >>> vn.NumberLit(2).dtype == vn.DataType.INTEGER\n"
      "    True";
  def.signature = &kConstructor;
  def.constructor = py::constructor<&construct, kConstructor>();
  def.getters = {
      py::getter<Expression, &value>("value", "The value, as int or float."),
      py::getter<Expression, &dtype>("dtype", "DataType.INTEGER or DataType.FLOAT."),
  };
  return def;
}

}  // namespace vn::bind
