/*
 * Implements the module functions to_protobuf and from_protobuf. to_protobuf finds what kind of
 * model object its argument is, serializes its value and returns the result as a bytes object.
 * from_protobuf requires bytes and deserializes a view of their buffer without copying it. It then
 * hands the decoded variant to wrap_model_object, which makes the Python object of the matching
 * class. Conversion errors are reported under the parameter names "obj" and "buf".
 */
#include "lib/class_registry.hpp"
#include "lib/conversion_to_model.hpp"
#include "lib/expression_object.hpp"
#include "lib/model_objects.hpp"
#include "lib/module_functions.hpp"
#include "lib/py/args.hpp"
#include "lib/py/error.hpp"
#include "model/expression/visit.hpp"
#include "protobuf/deserialize.hpp"
#include "protobuf/serialize.hpp"

namespace vn::bind {

namespace {

// The object's bytes, trying the five kinds in order: Problem, Constraint, CustomPenaltyTerm,
// Expression (numbers and scalar expression objects), ConditionalExpr.
std::string serialized(PyObject* object) {
  if (is_instance(object, ClassId::Problem)) return serialize(py::value_of<Problem>(object));
  if (is_instance(object, ClassId::Constraint)) return serialize(py::value_of<Constraint>(object));
  if (is_instance(object, ClassId::CustomPenaltyTerm)) {
    return serialize(py::value_of<CustomPenaltyTerm>(object));
  }
  // The expression attempt comes after the three class checks, so those objects are serialized as
  // what they are and everything else convertible, numbers included, becomes an Expression.
  if (std::optional<Expression> expression = try_expression(object)) {
    return serialize(*expression);
  }
  // The failed conversion's error is cleared so that it is not mixed with the condition check or
  // with the TypeError below.
  PyErr_Clear();
  if (is_condition_object(object)) {
    return serialize(py::value_of<Condition>(object));
  }
  // Reached only when none of the five kinds matched; the message lists the kinds accepted.
  py::raise(PyExc_TypeError,
            std::string("failed to convert '") + py::type_name(object) +
                "' into Problem, Constraint, CustomPenaltyTerm, Expression or ConditionalExpr");
}

py::Ref to_protobuf(const py::Args& args) {
  // The bytes are serialized into a std::string; PyBytes_FromStringAndSize then copies them into
  // the returned object, and a null result is reported by check.
  const std::string bytes = py::convert_argument("obj", [&] { return serialized(args[0]); });
  return py::check(PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
}

py::Ref from_protobuf(const py::Args& args) {
  PyObject* buf = args[0];
  py::convert_argument("buf", [&] {
    // Only bytes objects are accepted here; any other type fails under the argument name "buf"
    // before the buffer is read.
    if (!PyBytes_Check(buf)) py::cannot_convert(buf, "bytes");
  });
  // The bytes object is held by the caller's arguments for the whole call, and the decoder
  // runs no Python code, so its buffer stays put.
  const std::string_view bytes(PyBytes_AS_STRING(buf), static_cast<size_t>(PyBytes_GET_SIZE(buf)));
  return wrap_model_object(deserialize(bytes));
}

const py::Signature kToProtobuf("to_protobuf", {{"obj"}});
const py::Signature kFromProtobuf("from_protobuf", {{"buf"}});

}  // namespace

py::Ref wrap_model_object(Deserialized object) {
  // std::visit runs the one lambda matching the variant's alternative. A Problem is made directly
  // as an object of the registered Problem class; the other four kinds go through their wrap
  // functions.
  return std::visit(Overloaded{
                        [](Problem problem) {
                          return py::new_object(class_type(ClassId::Problem), std::move(problem));
                        },
                        [](Constraint c) { return wrap_constraint(std::move(c)); },
                        [](CustomPenaltyTerm t) { return wrap_custom_penalty_term(std::move(t)); },
                        [](Expression e) { return wrap(std::move(e)); },
                        [](Condition c) { return wrap(std::move(c)); },
                    },
                    std::move(object));
}

py::Ref make_to_protobuf(PyObject* m) {
  // The function object is created for module m from to_protobuf and its signature.
  return py::function<&to_protobuf, kToProtobuf>(
      m,
      "The object as the bytes of the exchange format.\n"
      "\n"
      "Args:\n"
      "    obj: A Problem, Constraint, CustomPenaltyTerm, expression or condition.\n"
      "\n"
      "Returns:\n"
      "    The bytes a solving service reads; each call draws fresh ids.\n"
      "\n"
      "Raises:\n"
      "    ProtobufSerializationError: The object cannot be written.\n"
      "\n"
      "Example:\n"
      "    >>> x = vn.BinaryVar(\"x\")\n"
      "    >>> str(vn.from_protobuf(vn.to_protobuf(x + 1)))\n"
      "    'x + 1'");
}
py::Ref make_from_protobuf(PyObject* m) {
  // The function object is created for module m from from_protobuf and its signature.
  return py::function<&from_protobuf, kFromProtobuf>(
      m,
      "The object that the bytes of the exchange format describe.\n"
      "\n"
      "Args:\n"
      "    buf: Bytes written by to_protobuf, or by any writer of the same format.\n"
      "\n"
      "Returns:\n"
      "    A new Problem, Constraint, CustomPenaltyTerm, expression or condition.\n"
      "\n"
      "Raises:\n"
      "    ProtobufDeserializationError: The bytes are not a valid model, or describe one that\n"
      "        the module's own constructors would refuse.\n"
      "\n"
      "Example:\n"
      "    >>> problem = vn.Problem(\"p\")\n"
      "    >>> vn.from_protobuf(vn.to_protobuf(problem)).name\n"
      "    'p'");
}

}  // namespace vn::bind
