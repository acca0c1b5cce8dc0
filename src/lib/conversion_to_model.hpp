#pragma once

#include <optional>
#include <string>

#include "lib/py/convert.hpp"
#include "lib/py/ref.hpp"
#include "model/expression/expression.hpp"

// Python objects read as the model's values: numbers as literals, the module's own objects as
// the expressions, conditions and decision variables they hold. The conversions of plain Python
// values (text, counts, floats, sequences) are in py/convert.
namespace vn::bind {

// A Python number as a literal value: through the index protocol as a signed 64-bit integer,
// else through float(). Nothing when neither applies (the attempts' errors are dropped).
std::optional<Number> number_from(PyObject* object);

// Forgets a failed attempt at reading a value, since the next attempt or the caller's own
// message says what went wrong; an interrupt or an exit raised by the object's hook is not
// forgotten but propagates.
void clear_unless_interrupted();

py::Ref number_to_python(Number number);

// Whether the object is one of the module's expression objects (of any dimensionality).
bool is_expression_object(PyObject* object);

// Whether the object is one of the module's condition objects (comparisons, logical operators).
bool is_condition_object(PyObject* object);

// Whether the object is an expression, condition or dummy-indexed object of the module. They
// pass the interpreter's sequence check (they have []), but iterating a one-dimensional one
// never ends, so wherever a sequence is read they are refused like non-sequences.
bool is_module_operand(PyObject* object);

// The scalar-expression conversion: numbers, and expression objects of dimensionality zero.
// Raises TypeError "failed to convert into expression." (or the dummy-indexed ModelingError).
Expression to_expression(PyObject* object);
// The same without raising: nothing where to_expression would raise.
std::optional<Expression> try_expression(PyObject* object);

// The object on which an operator runs, as a scalar: a non-scalar Placeholder, Element,
// decision variable or Subscript raises the ModelingError naming it. Read in place: a hook of
// another operand that relabels the object replaces what the reference sees.
const Expression& receiver_expression(PyObject* object);

// An expression object of dimensionality zero, read in place; nothing for anything else.
const Expression* scalar_in_place(PyObject* object);

// Whether the object is an int or a float itself, which converts without running Python code.
inline bool is_plain_number(PyObject* object) {
  return PyLong_CheckExact(object) || PyFloat_CheckExact(object);
}

// Why the object cannot be read as a sequence of `items` (for messages): a string ("a string
// is not accepted as a sequence of subscripts"), one of the module's own objects or any other
// non-sequence ("'int' object cannot be converted to 'Sequence'"). Empty when it can.
std::string sequence_problem(PyObject* object, const char* items);

// The items of such a sequence; a TypeError with the problem otherwise.
py::Sequence sequence_items(PyObject* object, const char* items);

// A comparison or logical object; TypeError "failed to convert into a conditional expression."
Condition to_condition(PyObject* object);

// An object of one of the five decision-variable classes, of any dimensionality; TypeError
// "failed to convert into decision var".
Expression to_decision_var(PyObject* object);

}  // namespace vn::bind
