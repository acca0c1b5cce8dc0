#include "lib/sample_set/variable_values.hpp"

#include <optional>
#include <string>
#include <vector>

#include "lib/conversion_to_model.hpp"
#include "lib/py/convert.hpp"
#include "lib/py/error.hpp"
#include "lib/py/numpy.hpp"
#include "lib/py/type.hpp"
#include "model/expression/expression.hpp"
#include "model/text/renderer.hpp"

namespace vn::bind {

namespace {

// What a variable object says of the arrays that may stand for it: a length for each axis that
// its declaration fixes with a number, none for an axis that the data fixes.
struct Declared {
  std::string name;
  std::vector<std::optional<uint64_t>> axes;
  std::string text;  // the shape as written, "[n, 3]"
};

Declared declared(PyObject* variable) {
  if (!is_expression_object(variable) || !py::value_of<Expression>(variable).is<DecisionVar>()) {
    py::raise(PyExc_TypeError, std::string("expected a decision variable or its name, not '") +
                                   py::type_name(variable) + "'");
  }
  const DecisionVar& var = py::value_of<Expression>(variable).as<DecisionVar>();
  Declared out{var.name, {}, "["};
  for (const Expression& axis : var.shape) {
    std::optional<uint64_t> length;
    if (axis.is<NumberLit>() && axis.as<NumberLit>().value.is_integer() &&
        axis.as<NumberLit>().value.integer() >= 0) {
      length = static_cast<uint64_t>(axis.as<NumberLit>().value.integer());
    }
    out.axes.push_back(length);
    out.text += (out.text.size() > 1 ? ", " : "") + render_root(axis, RenderMode::Str);
  }
  out.text += "]";
  return out;
}

StackedValues stacked(const Record& record, const std::string& name) {
  std::optional<StackedValues> values = stacked_values(record, name);
  if (!values) py::raise(PyExc_KeyError, "the record holds no values of " + name);
  return std::move(*values);
}

// The record's shape (after the sample axis) must be the declared one where that is a number.
void require_fit(const Declared& wanted, const StackedValues& values) {
  const auto shape = std::span<const uint64_t>(values.shape).subspan(1);
  bool fits = shape.size() == wanted.axes.size();
  for (size_t a = 0; fits && a < shape.size(); ++a) {
    fits = !wanted.axes[a] || *wanted.axes[a] == shape[a];
  }
  if (!fits) {
    py::raise(PyExc_ValueError, "the record holds " + wanted.name + " with shape " +
                                    bracketed(shape) +
                                    ", which does not fit the variable's shape " + wanted.text);
  }
}

}  // namespace

VariableValues variable_values(const Record& record, PyObject* variable) {
  if (PyUnicode_Check(variable)) {
    std::string name = py::to_text(variable);
    const StackedValues values = stacked(record, name);
    return {std::move(name), py::numpy::float64_array(values.data, values.shape)};
  }
  const Declared wanted = declared(variable);
  StackedValues values = stacked(record, wanted.name);
  if (values.shape[0] == 0) {
    // Without samples the record cannot tell the shape: an axis the data fixes has no entries.
    for (const std::optional<uint64_t>& length : wanted.axes) {
      values.shape.push_back(length.value_or(0));
    }
  } else {
    require_fit(wanted, values);
  }
  return {wanted.name, py::numpy::float64_array(values.data, values.shape)};
}

}  // namespace vn::bind
