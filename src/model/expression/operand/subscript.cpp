/*
 * Builds subscript nodes and the error messages around them. make_subscript counts the subscripts
 * against the variable's free dimensions. A subscript of a subscript is flattened into one node on
 * the inner variable, with the old and new subscripts joined. The message helpers name an operand
 * by its name field when its node has one, and by its subscript text otherwise.
 */
#include "model/expression/operand/subscript.hpp"

#include "model/error.hpp"
#include "model/expression/arithmetic.hpp"
#include "model/expression/visit.hpp"
#include "model/text/message_text.hpp"

namespace vn {

void check_subscript_list(const std::vector<Expression>& subscripts) {
  if (subscripts.empty()) modeling_error("the number of subscripts is zero");
  for (const Expression& subscript : subscripts) {
    if (contains_decision_variable(subscript)) {
      modeling_error("a subscript contains a decision variable");
    }
  }
}

// A named operand is called by its name; anything else by its text.
std::string variable_text(const Expression& variable) {
  return visit(variable, [&](const auto& record) -> std::string {
    // The requires test picks, per node type at compile time, the types that have a name field.
    if constexpr (requires { record.name; }) {
      return record.name;
    } else {
      return subscript_text(variable);
    }
  });
}

std::string operand_text(const Expression& operand) {
  const auto named = [](const char* class_name, const std::string& name) {
    return std::string(class_name) + " { name: " + name + " }";
  };
  return visit(operand,
               Overloaded{
                   [&](const Placeholder& p) { return named("Placeholder", p.name); },
                   [&](const Element& e) { return named("Element", e.name); },
                   [&](const DecisionVar& v) { return named(row_of(v.kind).class_name, v.name); },
                   [&](const auto&) { return subscript_text(operand); },
               });
}

void raise_not_subscriptable(const Expression& scalar) {
  modeling_error("the scalar `" + operand_text(scalar) + "` is not subscriptable");
}

void raise_not_scalar(const Expression& operand) {
  const std::string actually = std::to_string(ndim(operand));
  // A subscripted operand gets its own wording; any other operand is described through
  // operand_text.
  if (operand.is<Subscript>()) {
    modeling_error("the dimensionality of the subscripted variable `" + operand_text(operand) +
                   "` must be zero, but actually " + actually);
  }
  modeling_error("the dimensionality of the " + operand_text(operand) +
                 " must be zero, but is actually " + actually);
}

Expression make_subscript(const Expression& variable, std::vector<Expression> subscripts) {
  const uint64_t d = ndim(variable);
  const uint64_t n = subscripts.size();
  // Example: a variable of 3 dimensions takes up to 3 subscripts, and with 2 the result keeps 1
  // free dimension.
  if (n > d) {
    modeling_error("the number of subscripts (= " + std::to_string(n) +
                   ") is greater than the dimensionality of the variable `" +
                   variable_text(variable) + "` (= " + std::to_string(d) + ")");
  }
  // For `x[i][j]`, d is the free dimensions of `x[i]`, and the result indexes `x` directly with
  // [i, j].
  if (const Subscript* inner = variable.get_if<Subscript>()) {
    std::vector<Expression> all = inner->subscripts.to_vector();
    all.insert(all.end(), subscripts.begin(), subscripts.end());
    // The joined list is checked as a whole before the node is built.
    check_subscript_list(all);
    return make_expression<Subscript>(inner->variable, std::move(all), d - n);
  }
  return make_expression<Subscript>(variable, std::move(subscripts), d - n);
}

Expression make_subscript(const Expression& variable, Expression subscript) {
  const uint64_t d = ndim(variable);
  // A scalar or an already subscripted variable takes the list form, which gives its errors and
  // the flattening. Otherwise one subscript on an array is built directly, using up one axis.
  if (d == 0 || variable.is<Subscript>()) {
    std::vector<Expression> subscripts = {std::move(subscript)};
    check_subscript_list(subscripts);
    return make_subscript(variable, std::move(subscripts));
  }
  if (contains_decision_variable(subscript)) {
    modeling_error("a subscript contains a decision variable");
  }
  return make_expression<Subscript>(variable, std::move(subscript), d - 1);
}

}  // namespace vn
