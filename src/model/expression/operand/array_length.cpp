/*
 * Builds array-length expressions with checks. len_at first refuses a subscripted scalar, then
 * asks array_target_problem, which returns an empty string when the receiver may be measured and a
 * message otherwise. make_array_length then checks the axis against the receiver's dimensionality
 * before building the node.
 */
#include "model/expression/operand/array_length.hpp"

#include "model/error.hpp"
#include "model/expression/operand/subscript.hpp"
#include "model/expression/visit.hpp"

namespace vn {

std::string array_target_problem(const Expression& array) {
  // An empty result means no problem; only an operand of zero dimensions gives a message.
  const auto scalar = [&](const char* what) -> std::string {
    if (ndim(array) == 0)
      return std::string("the ") + what + " " + array_name(array) + " is a scalar";
    return {};
  };
  return visit(array, Overloaded{
                          [&](const Placeholder&) { return scalar("placeholder"); },
                          [&](const Element&) { return scalar("element"); },
                          [&](const Subscript& s) {
                            // A subscripted decision variable is refused whatever its
                            // dimensionality, before the scalar check.
                            if (s.variable.is<DecisionVar>()) {
                              return "the subscripted variable " + array_name(array) +
                                     " is a decision variable";
                            }
                            return scalar("subscripted variable");
                          },
                          [](const auto&) -> std::string { return "unsupported type"; },
                      });
}

std::string array_name(const Expression& array) { return variable_text(array); }

Expression make_array_length(Expression array, uint64_t axis, OptText latex, OptText description) {
  // Axes count from zero: a two-dimensional array takes axis 0 or 1, and axis 2 fails.
  if (axis >= ndim(array)) {
    modeling_error("axis " + std::to_string(axis) + " is out of bounds for the axis of the array " +
                   array_name(array));
  }
  return make_expression<ArrayLength>(std::move(array), axis, std::move(latex),
                                      std::move(description));
}

Expression len_at(const Expression& receiver, uint64_t axis, OptText latex, OptText description) {
  // Checked first, so a scalar subscript gets this message rather than one from
  // array_target_problem.
  if (receiver.is<Subscript>() && ndim(receiver) == 0)
    modeling_error("Can't get length of a scalar");
  if (std::string problem = array_target_problem(receiver); !problem.empty()) {
    modeling_error(problem);
  }
  return make_array_length(receiver, axis, std::move(latex), std::move(description));
}

}  // namespace vn
